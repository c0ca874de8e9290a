// What the reading and the writing of text files share inside this layer:
// the fault seam's planned failures, the system's reason of a failure and
// the interruptible open. Only text_file.cc, text_input.cc and
// text_output.cc include this header.
#ifndef RECIPELIB_PLATFORM_TEXT_FILE_INTERNAL_H_
#define RECIPELIB_PLATFORM_TEXT_FILE_INTERNAL_H_

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/text_file.h"

namespace recipelib::platform {

inline constexpr char CarriageReturn = '\r';
inline constexpr char LineFeed = '\n';

// A planned failure: the number of calls of its operation still to go
// before one fails (0 for none), and how it fails.
struct PlannedFailure {
  int CallsLeft = 0;
  FileFault Fault = FileFault::InputOutputError;
};

// The failures planned by FailFileOperation, one for each FileOperation.
extern std::array<PlannedFailure, 5> PlannedFailures;

// True while a read or a write failure is planned (text_input.h,
// text_output.h).
extern bool ReadFailurePlanned;
extern bool WriteFailurePlanned;

// True when this call of `operation` is the one planned to fail; the file
// then carries the planned reason, and `fault` says how it fails.
inline bool FailsNow(TextFile& file, FileOperation operation, FileFault& fault) {
  PlannedFailure& planned = PlannedFailures[static_cast<int>(operation)];
  if (planned.CallsLeft == 0) return false;
  --planned.CallsLeft;
  ReadFailurePlanned = PlannedFailures[static_cast<int>(FileOperation::Read)].CallsLeft != 0;
  if (planned.CallsLeft != 0) return false;
  fault = planned.Fault;
  file.ErrorNumber = fault == FileFault::InputOutputError ? EIO : ENOSPC;
  return true;
}

inline bool FailsNow(TextFile& file, FileOperation operation) {
  FileFault fault{};
  return FailsNow(file, operation, fault);
}

// The system's reason for the failure just met, which every failure shows.
inline int SystemError() { return errno != 0 ? errno : EIO; }

inline FileResult Fail(TextFile& file, FileResult result) {
  if (file.ErrorNumber == 0) file.ErrorNumber = EIO;
  return result;
}

// Opens `name` in `mode` (of std::fopen). An open that waits, as for a FIFO
// that nobody has opened at its other end, is cut short by the break key,
// SIGTERM, SIGHUP and SIGQUIT, which then end the program; it is not
// started again.
// A signal that comes in the moment between the look at the flags and the
// start of the wait is seen at the next one (a second break key, say).
std::FILE* OpenInterruptibly(const std::string& name, const char* mode);

// The writing's part of Close for an output file: takes it off the files
// the break key closes, ends its last record, hands every line to the
// system (taking half at a planned short write), ends the hand-over thread
// and removes a file it made and never wrote (text_output.h). False when
// the hand-over fails: the file is then cut back to the end of the last
// whole record and closed.
bool HandOverAtClose(TextFile& file, bool take_half);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_TEXT_FILE_INTERNAL_H_
