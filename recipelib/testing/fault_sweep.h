// A test of every failure the file-fault seam can plan for one small
// conversion: each operation, each kind of fault, at its first, second, ...
// call, until a run no longer meets the fault. Every run must end as a file
// failure should: exit code 1 and one line naming the file and the reason,
// or an open-failure stop, with RECIPE.TXT untouched before the answer "Y"
// and after it a run of whole records from the start of the fault-free
// output.
#ifndef RECIPELIB_TESTING_FAULT_SWEEP_H_
#define RECIPELIB_TESTING_FAULT_SWEEP_H_

#include <functional>
#include <string>
#include <vector>

namespace recipelib::testing {

struct FaultSweep {
  // Writes the program's input files into the (empty) folder given.
  std::function<void(const std::string& folder)> WriteInputs;
  // Runs the program in this process, answer "Y" on standard input.
  std::function<void()> RunProgram;
  // The line that opens every record of RECIPE.TXT, with the CR LF of the
  // line before it ("\r\n" first) when a record opens with an empty line.
  std::string RecordOpening;
  // The file names a failure report may name.
  std::vector<std::string> FileNames;
  // The texts an open-failure stop ends the console output with.
  std::vector<std::string> OpenStops;
};

// Runs the sweep, each run in a child process in a fresh folder, and adds a
// test failure for every run that ends otherwise. Returns the number of
// runs that met their fault.
int ExpectEveryFileFaultEndsCleanly(const FaultSweep& sweep);

}  // namespace recipelib::testing

#endif  // RECIPELIB_TESTING_FAULT_SWEEP_H_
