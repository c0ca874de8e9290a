/*
 * Repeats one small conversion, each time with a different file call planned to fail, and compares
 * the result with a fault-free run made first. Each run gets its own folder with fresh inputs and
 * an old RECIPE.TXT, and comes back as an Outcome. A run equal to the fault-free one ends the
 * series for that operation and fault; a differing one is checked for its exit code, its report
 * and the state of RECIPE.TXT.
 */
#include "recipelib/testing/fault_sweep.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "recipelib/platform/file_faults.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::testing {
namespace {

using platform::FileFault;
using platform::FileOperation;

// More calls than a small conversion makes of any operation.
constexpr int CallLimit = 1000;

// Holds copies of what a run left, since its folder is gone once RunOnce returns.
struct Outcome {
  RunResult Run;
  std::string Recipes;  // RECIPE.TXT, empty when it is not there
};

// What RECIPE.TXT holds before each run: the user's corrections, which
// only the answer "Y" may replace.
constexpr std::string_view OldRecipes = "old recipes, corrected by hand\r\n";

// An nth of 0 plans no fault, and operation and fault are then ignored.
Outcome RunOnce(const FaultSweep& sweep, FileOperation operation, int nth, FileFault fault) {
  TempDir dir;
  sweep.WriteInputs(dir.Path());
  WriteFileBytes(dir.File("RECIPE.TXT"), OldRecipes);
  Outcome outcome;
  outcome.Run = RunInChild(
      [&] {
        // Planned inside the callback, after the inputs and the old RECIPE.TXT are written, so
        // that setup does not use up any of the counted calls.
        if (nth > 0) platform::FailFileOperation(operation, nth, fault);
        sweep.RunProgram();
      },
      dir.Path(), "Y");
  if (FileExists(dir.File("RECIPE.TXT"))) outcome.Recipes = ReadFileBytes(dir.File("RECIPE.TXT"));
  return outcome;
}

// True when the first `length` bytes of `all` are whole records: nothing,
// everything, or everything before a record's opening line.
bool EndsAtRecord(const std::string& all, std::size_t length, const std::string& opening) {
  // With the opening "A\r\n" and the text "A\r\nB\r\nA\r\nC\r\n", length 6 passes because a line
  // ends there and "A\r\n" follows; length 3 fails because "B" follows.
  if (length == 0 || length == all.size()) return true;
  const bool at_line_start = length >= 2 && all.compare(length - 2, 2, "\r\n") == 0;
  return at_line_start && all.compare(length, opening.size(), opening) == 0;
}

const char* OperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::Open:
      return "open";
    case FileOperation::Read:
      return "read";
    case FileOperation::Write:
      return "write";
    case FileOperation::Close:
      return "close";
    case FileOperation::Cut:
      return "cut";
  }
  return "?";
}

const char* FaultName(FileFault fault) {
  switch (fault) {
    case FileFault::InputOutputError:
      return "EIO";
    case FileFault::NoSpace:
      return "ENOSPC";
    case FileFault::ShortWrite:
      return "short write";
  }
  return "?";
}

// Checks a run that met its fault; `clean` is the fault-free run.
void ExpectCleanEnd(const FaultSweep& sweep, const Outcome& clean, const Outcome& got,
                    FileFault fault) {
  const std::string& out = got.Run.Output;
  if (got.Run.ExitCode == 2) {
    bool stop = false;
    for (const std::string& text : sweep.OpenStops) stop = stop || out.ends_with(text);
    EXPECT_TRUE(stop) << "exit code 2 without an open-failure stop:\n" << Escaped(out);
  } else {
    EXPECT_EQ(got.Run.ExitCode, 1);
    // The last line reports the failure; everything before it is what the
    // fault-free run showed up to there.
    ASSERT_TRUE(out.ends_with("\n"));
    // Starts the search before the final line end. When the report is the only line, rfind gives
    // npos and + 1 wraps to 0.
    const std::size_t line_start = out.rfind('\n', out.size() - 2) + 1;
    const std::string report = out.substr(line_start);
    // A short write is expected to be reported with the same reason as a full disk.
    const std::string reason = std::strerror(fault == FileFault::InputOutputError ? EIO : ENOSPC);
    bool names_file = false;
    for (const std::string& name : sweep.FileNames) {
      for (const char* verb : {"opening ", "reading ", "writing ", "closing "}) {
        names_file =
            names_file || report == "Error " + std::string(verb) + name + ": " + reason + "\n";
      }
    }
    EXPECT_TRUE(names_file) << "report: " << Escaped(report);
    EXPECT_TRUE(clean.Run.Output.starts_with(out.substr(0, line_start)))
        << "shown before the report:\n"
        << Escaped(out.substr(0, line_start));
    // The first "\nError " must be the one before the last line. For a report on the only line
    // both sides are npos.
    EXPECT_EQ(out.find("\nError "), line_start - 1) << "more than one report";
  }
  // Without the echoed Y the question was not answered yes, so the old bytes must still be there.
  if (out.find("[Y/N]  Y\n") == std::string::npos) {
    EXPECT_TRUE(SameBytes(got.Recipes, OldRecipes)) << "RECIPE.TXT changed before the answer";
    return;
  }
  // An empty or missing RECIPE.TXT passes this check and the next one: after the answer the old
  // text may be gone before a record is written.
  EXPECT_TRUE(clean.Recipes.starts_with(got.Recipes)) << "RECIPE.TXT is not a prefix";
  EXPECT_TRUE(EndsAtRecord(clean.Recipes, got.Recipes.size(), sweep.RecordOpening))
      << "RECIPE.TXT ends inside a record at byte " << got.Recipes.size();
}

}  // namespace

int ExpectEveryFileFaultEndsCleanly(const FaultSweep& sweep) {
  const Outcome clean = RunOnce(sweep, FileOperation::Open, 0, FileFault::InputOutputError);
  EXPECT_EQ(clean.Run.ExitCode, 0);
  // Without records in the fault-free run there would be nothing to compare the cut files with.
  EXPECT_FALSE(clean.Recipes.empty());
  int met = 0;
  for (const FileOperation operation :
       {FileOperation::Open, FileOperation::Read, FileOperation::Write, FileOperation::Close}) {
    for (const FileFault fault :
         {FileFault::InputOutputError, FileFault::NoSpace, FileFault::ShortWrite}) {
      for (int nth = 1; nth <= CallLimit; ++nth) {
        SCOPED_TRACE(std::string(OperationName(operation)) + " " + std::to_string(nth) + ", " +
                     FaultName(fault));
        const Outcome got = RunOnce(sweep, operation, nth, fault);
        // Any difference in exit code, output or recipes counts as having met the fault.
        const bool fault_free = got.Run.ExitCode == 0 && got.Run.Output == clean.Run.Output &&
                                got.Recipes == clean.Recipes;
        if (fault_free) break;  // the conversion makes fewer calls than nth
        ++met;
        ExpectCleanEnd(sweep, clean, got, fault);
        // An ASSERT in ExpectCleanEnd leaves only that function, so the sweep has to look for it
        // here to stop.
        if (::testing::Test::HasFatalFailure()) return met;
      }
    }
  }
  return met;
}

}  // namespace recipelib::testing
