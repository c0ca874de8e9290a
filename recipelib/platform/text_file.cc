/*
 * Closes text files for reading and writing alike, turns kept error codes into words, and holds
 * the table of planned failures that FailsNow counts down. A failure travels in the record: Close
 * stores the system's code there, and FailureReason words it later, even after the handle is gone.
 */
#include "recipelib/platform/text_file.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "recipelib/platform/console.h"
#include "recipelib/platform/directory.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/file_identity.h"
#include "recipelib/platform/text_file_internal.h"

namespace recipelib::platform {

std::array<PlannedFailure, 5> PlannedFailures{};

bool WriteFailurePlanned = false;
bool ReadFailurePlanned = false;

std::FILE* OpenInterruptibly(const std::string& name, const char* mode) {
  for (;;) {
    CheckBreak();
    // Cleared so that an EINTR left from earlier cannot make a failed open look interrupted and
    // repeat it.
    errno = 0;
    std::FILE* handle = OpenFile(name, mode);
    if (handle != nullptr || errno != EINTR) return handle;
  }
}

// With nth 1 the next call of the operation fails; with 3, two pass first. 0 plans none.
void FailFileOperation(FileOperation operation, int nth, FileFault fault) {
  PlannedFailures[static_cast<int>(operation)] = {.CallsLeft = nth, .Fault = fault};
  WriteFailurePlanned = PlannedFailures[static_cast<int>(FileOperation::Write)].CallsLeft != 0;
  ReadFailurePlanned = PlannedFailures[static_cast<int>(FileOperation::Read)].CallsLeft != 0;
}

void ClearFileFaults() {
  PlannedFailures.fill({});
  WriteFailurePlanned = false;
  ReadFailurePlanned = false;
}

FileResult Close(TextFile& file) {
  if (file.Handle == nullptr) return FileResult::Ok;
  FileFault fault{};
  const bool planned = FailsNow(file, FileOperation::Close, fault);
  if (file.Writing && !HandOverAtClose(file, planned && fault == FileFault::ShortWrite)) {
    // HandOverAtClose has already closed the file, so fclose must not run again.
    return FileResult::WriteFailed;
  }
  // Closing ended the last record, so everything handed over is whole
  // records: a failed close has nothing to cut.
  errno = 0;
  const int closed = std::fclose(file.Handle);
  // Dropped even when fclose failed, since the stream is gone either way; a second Close then
  // gives Ok.
  file.Handle = nullptr;
  if (planned) return FileResult::CloseFailed;  // with the planned reason
  if (closed != 0) {
    file.ErrorNumber = SystemError();
    return FileResult::CloseFailed;
  }
  return FileResult::Ok;
}

bool IsOpen(const TextFile& file) { return file.Handle != nullptr; }

std::string FailureReason(const TextFile& file) {
  if (file.ErrorNumber == 0) return {};
  return std::strerror(file.ErrorNumber);
}

std::string CutFailureReason(const TextFile& file) {
  if (file.CutErrorNumber == 0) return {};
  return std::strerror(file.CutErrorNumber);
}

bool SameOpenFile(const TextFile& first, const TextFile& second) {
  // Two closed files do not count as the same, though both handles are null.
  return first.Handle != nullptr && second.Handle != nullptr &&
         SameOpenFile(first.Handle, second.Handle);
}

}  // namespace recipelib::platform
