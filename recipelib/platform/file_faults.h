// Test seam of the text-file layer: makes one chosen open, read, write or
// close fail, so that every failure path of the programs can be exercised.
// Only tests include this header.
#ifndef RECIPELIB_PLATFORM_FILE_FAULTS_H_
#define RECIPELIB_PLATFORM_FILE_FAULTS_H_

namespace recipelib::platform {

enum class FileOperation { Open, Read, Write, Close, Cut };

// How a planned failure shows, as a system would show it.
enum class FileFault {
  InputOutputError,  // the call fails with EIO
  NoSpace,           // the call fails with ENOSPC (a full disk)
  // Writing and closing an output file: every line pending, the one being
  // written included, is handed to the system, which takes the first half
  // of the bytes and then reports ENOSPC. Elsewhere the same as NoSpace.
  ShortWrite,
};

// Makes the `nth` call (1 = the next one) of `operation` from now on fail
// as `fault` says. Opening covers OpenForReading, Rewind, CreateForWriting
// and OpenForWriting; reading covers ReadLine, ReadLineView, CountLines and
// both SkipLine; writing fails at WriteLine; closing at Close, after the
// system has closed the file (a short write fails the hand-over before it);
// cutting at the cut of an output file back to its last whole record after
// a failure or at the end of the program, which then stays as it is.
// A later call replaces an earlier one for the same operation.
void FailFileOperation(FileOperation operation, int nth,
                       FileFault fault = FileFault::InputOutputError);

// Forgets every planned failure.
void ClearFileFaults();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_FILE_FAULTS_H_
