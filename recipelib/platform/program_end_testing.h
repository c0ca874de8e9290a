// Test seam of the console for fuzz targets, which run a whole program many
// times in one process: the end of the program comes back to the caller
// instead of ending the process. Only fuzz targets include this header.
#ifndef RECIPELIB_PLATFORM_PROGRAM_END_TESTING_H_
#define RECIPELIB_PLATFORM_PROGRAM_END_TESTING_H_

namespace recipelib::platform {

// What EndProgram throws once ThrowAtProgramEnd has run.
struct ProgramEnded {
  int Code = 0;
};

// From now on EndProgram does everything it does at the end of a program
// (the output files keep their whole records and are closed, the console
// shows what was written, the terminal is put back) and then throws
// ProgramEnded with its code instead of ending the process. Nothing between
// the program's start and its end catches it, and every record and text on
// the way is released as the exception passes.
void ThrowAtProgramEnd();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_PROGRAM_END_TESTING_H_
