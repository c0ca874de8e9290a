#include "recipelib/platform/text_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "recipelib/platform/background_thread.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/directory.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/file_system.h"

namespace recipelib::platform {
namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char ControlZByte = 26;

// Finished records are handed to the system at a record end once this much
// is pending.
constexpr std::size_t WriteChunk = 1024 * 1024;
// A single record larger than this is handed to the system before it is
// finished, so that memory stays bounded whatever the record; a failure
// before its end cuts it off the file again.
constexpr std::size_t UnfinishedLimit = 4 * 1024 * 1024;
// The fixed buffer of an output file: room for an unfinished record of the
// limit and a line more.
constexpr std::size_t WriteBufferSize = UnfinishedLimit + 64 * 1024;

// A planned failure: the number of calls of its operation still to go
// before one fails (0 for none), and how it fails.
struct PlannedFailure {
  int CallsLeft = 0;
  FileFault Fault = FileFault::InputOutputError;
};

std::array<PlannedFailure, 4> planned_failures{};

}  // namespace

bool WriteFailurePlanned = false;
bool ReadFailurePlanned = false;

namespace {

// True when this call of `operation` is the one planned to fail; the file
// then carries the planned reason, and `fault` says how it fails.
bool FailsNow(TextFile& file, FileOperation operation, FileFault& fault) {
  PlannedFailure& planned = planned_failures[static_cast<int>(operation)];
  if (planned.CallsLeft == 0) return false;
  --planned.CallsLeft;
  ReadFailurePlanned = planned_failures[static_cast<int>(FileOperation::Read)].CallsLeft != 0;
  if (planned.CallsLeft != 0) return false;
  fault = planned.Fault;
  file.ErrorNumber = fault == FileFault::InputOutputError ? EIO : ENOSPC;
  return true;
}

bool FailsNow(TextFile& file, FileOperation operation) {
  FileFault fault{};
  return FailsNow(file, operation, fault);
}

// The system's reason for the failure just met, which every failure shows.
int SystemError() { return errno != 0 ? errno : EIO; }

// The output files now open, for the break key's way out.
std::array<TextFile*, 4> open_outputs{};

void RegisterOutput(TextFile* file) {
  for (TextFile*& slot : open_outputs) {
    if (slot == nullptr) {
      slot = file;
      return;
    }
  }
}

void UnregisterOutput(TextFile* file) {
  for (TextFile*& slot : open_outputs) {
    if (slot == file) slot = nullptr;
  }
}

// Puts the line end after the window's bytes.
void MarkWindowEnd(TextFile& file) {
  if (!file.Buffer.empty()) file.Buffer[file.Filled] = file.Terminator;
}

void ResetReading(TextFile& file) {
  file.Position = 0;
  file.Filled = 0;
  file.ControlZAt = 0;
  MarkWindowEnd(file);
  file.PhysicalEnd = false;
  file.ControlZ = false;
  file.SkipLineFeed = false;
  file.ReadError = false;
}

// Opens `name` in `mode` (of std::fopen). An open that waits, as for a FIFO
// that nobody has opened at its other end, is cut short by the break key,
// SIGTERM and SIGHUP, which then end the program; it is not started again.
// A signal that comes in the moment between the look at the flags and the
// start of the wait is seen at the next one (a second break key, say).
std::FILE* OpenInterruptibly(const std::string& name, const char* mode) {
  for (;;) {
    CheckBreak();
    errno = 0;
    std::FILE* handle = OpenFile(name, mode);
    if (handle != nullptr || errno != EINTR) return handle;
  }
}

// Reads up to `size` bytes into `buffer`, as std::fread does. The break key
// is looked at once for every call, so that a line end that never comes (a
// device that gives bytes without end) cannot hold it up; a wait of a pipe
// cut short by a signal is acted on and the read goes on.
std::size_t ReadWindow(std::FILE* handle, char* buffer, std::size_t size) {
  for (;;) {
    CheckBreak();
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, size, handle);
    if (!std::ferror(handle) || errno != EINTR) return got;
    // Not a failure of the file: the next call reads on.
    std::clearerr(handle);
    if (got > 0) return got;
  }
}

// Sets an output file's record back to nothing written; no hand-over may be
// under way.
void ResetWriting(TextFile& file) {
  file.PendingSize = 0;
  file.Written = 0;
  file.RecordEnd = 0;
  file.WholeEnd = 0;
  file.RecordEnds.clear();
  file.HandedSize = 0;
  file.HandedTaken = 0;
  file.HandedError = 0;
  file.HandOverFailed = false;
}

// Reads the next window of the file. False on a read failure.
bool Fill(TextFile& file) {
  file.Position = 0;
  file.Filled = 0;
  file.ControlZAt = 0;
  MarkWindowEnd(file);
  if (file.PhysicalEnd) return true;
  const std::size_t got = ReadWindow(file.Handle, file.Buffer.data(), ReadWindowSize);
  if (got == 0) {
    if (std::ferror(file.Handle)) {
      file.ErrorNumber = SystemError();
      file.ReadError = true;
      return false;
    }
    file.PhysicalEnd = true;
  }
  file.Filled = got;
  MarkWindowEnd(file);
  // Ctrl-Z is rare: one look per window finds it, not one per line.
  const void* control_z = std::memchr(file.Buffer.data(), ControlZByte, got);
  file.ControlZAt =
      control_z ? static_cast<std::size_t>(static_cast<const char*>(control_z) - file.Buffer.data())
                : got;
  return true;
}

// Makes sure a byte is ready at Position unless the file is at its physical
// end. False on a read failure.
bool EnsureByte(TextFile& file) {
  if (file.Position < file.Filled) return true;
  return Fill(file);
}

// Drops the line feed that may follow the carriage return that ended the last
// line. False on a read failure.
bool SettleLineFeed(TextFile& file) {
  if (!file.SkipLineFeed) return true;
  if (!EnsureByte(file)) return false;
  file.SkipLineFeed = false;
  if (file.Position < file.Filled && file.Buffer[file.Position] == LineFeed) ++file.Position;
  return true;
}

// Scans the file from its start for a carriage return, up to a Ctrl-Z or the
// end, and leaves it read from its start again. False when it cannot be read.
bool DecideLineEnd(TextFile& file) {
  bool first_window = true;
  for (;;) {
    if (!Fill(file)) return false;
    const char* begin = file.Buffer.data();
    const char* end = begin + file.Filled;
    const char* stop = static_cast<const char*>(std::memchr(begin, ControlZByte, file.Filled));
    if (stop != nullptr) end = stop;
    const bool has_cr = std::memchr(begin, CarriageReturn, static_cast<std::size_t>(end - begin));
    if (has_cr || stop != nullptr || file.PhysicalEnd || file.Filled == 0) {
      file.Terminator = has_cr ? CarriageReturn : LineFeed;
      MarkWindowEnd(file);
      break;
    }
    first_window = false;
  }
  if (first_window) {
    // The window already holds the file from its first byte: keep it.
    file.Position = 0;
    return true;
  }
  errno = 0;
  if (std::fseek(file.Handle, 0, SEEK_SET) != 0) {
    file.ErrorNumber = SystemError();
    return false;
  }
  std::clearerr(file.Handle);
  ResetReading(file);
  return true;
}

// Hands the `count` bytes from `bytes` to the system and gives how many it
// took, all of them unless it failed; `error` is then the system's reason,
// else 0.
std::size_t PutBytes(std::FILE* handle, const char* bytes, std::size_t count, int& error) {
  std::size_t put = 0;
  std::clearerr(handle);  // only a failure of this hand-over counts
  errno = 0;
  while (put < count) {
    const std::size_t taken = std::fwrite(bytes + put, 1, count - put, handle);
    put += taken;
    if (taken == 0 || std::ferror(handle)) break;
  }
  error = put < count ? SystemError() : 0;
  return put;
}

// Counts `put` more bytes as taken by the system: the records they
// complete are whole in the file.
void CountTaken(TextFile& file, std::size_t put) {
  file.Written += put;
  const auto whole = std::upper_bound(file.RecordEnds.begin(), file.RecordEnds.end(), file.Written);
  if (whole != file.RecordEnds.begin()) {
    file.WholeEnd = *(whole - 1);
    file.RecordEnds.erase(file.RecordEnds.begin(), whole);
  }
}

// Waits for the hand-over on its own thread, when one is under way, and
// counts what the system took. False when a hand-over failed, now or
// before, with the reason in the file: the lines written after it are
// dropped, as what it did not take is, and nothing more goes to the file,
// which keeps the records the system took whole.
bool FinishHandOver(TextFile& file) {
  if (file.HandedSize != 0) {
    TextFile::HandOverThread& thread = file.HandOver;
    {
      std::unique_lock<std::mutex> hold(thread.Lock);
      thread.Changed.wait(hold, [&] { return !thread.Given; });
    }
    CountTaken(file, file.HandedTaken);
    if (file.HandedError != 0) {
      file.ErrorNumber = file.HandedError;
      file.HandOverFailed = true;
      file.PendingSize = 0;
      file.RecordEnd = file.Written;
      file.RecordEnds.clear();
    }
    file.HandedSize = 0;
  }
  return !file.HandOverFailed;
}

// Where the lines written so far end in the file.
std::uint64_t PendingEnd(const TextFile& file) {
  return file.Written + file.HandedSize + file.PendingSize;
}

// Hands the pending bytes up to offset `end` to the system, after the
// hand-over under way, if any. What it takes is written, even when it fails
// part-way: those bytes leave Pending and the records they complete count
// as whole. `take_half` makes the system take only the first half and then
// report a full disk (the file-fault seam). False on a failure, now or of a
// hand-over before, with the reason in the file.
bool WriteOut(TextFile& file, std::uint64_t end, bool take_half = false) {
  if (!FinishHandOver(file)) return false;
  if (end <= file.Written) return true;
  const auto count = static_cast<std::size_t>(end - file.Written);
  const std::size_t offered = take_half ? count / 2 : count;
  int error = 0;
  const std::size_t put = PutBytes(file.Handle, file.Pending.get(), offered, error);
  if (error == 0 && take_half) error = ENOSPC;
  // What is left moves to the front: nothing after a record end, a few
  // lines of an unfinished record otherwise.
  std::memmove(file.Pending.get(), file.Pending.get() + put, file.PendingSize - put);
  file.PendingSize -= put;
  CountTaken(file, put);
  if (error == 0) return true;
  file.ErrorNumber = error;
  return false;
}

// The hand-over thread of `file`: hands over each block it is given, until
// it is told to stop.
void TakeHandOvers(TextFile& file) {
  TextFile::HandOverThread& thread = file.HandOver;
  std::unique_lock<std::mutex> hold(thread.Lock);
  for (;;) {
    thread.Changed.wait(hold, [&] { return thread.Given || thread.Stop; });
    if (!thread.Given) return;
    hold.unlock();
    file.HandedTaken = PutBytes(file.Handle, file.Handed.get(), file.HandedSize, file.HandedError);
    hold.lock();
    thread.Given = false;
    thread.Changed.notify_all();
  }
}

// Gives the HandedSize bytes of Handed to the hand-over thread, which is
// started at the first one. False when the system has no thread to give.
bool StartHandOver(TextFile& file) {
  TextFile::HandOverThread& thread = file.HandOver;
  if (!thread.Thread.joinable()) {
    try {
      thread.Thread = StartBackgroundThread([&file] { TakeHandOvers(file); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  {
    const std::lock_guard<std::mutex> hold(thread.Lock);
    thread.Given = true;
  }
  thread.Changed.notify_all();
  return true;
}

// Hands every pending line, which all belong to finished records, to the
// system on a thread of their own, so that the next records are converted
// while the system copies these; the lines written meanwhile go to a
// second buffer. The hand-over before is waited for first, and a failure
// of it is reported here. Where no thread or second buffer can be had, the
// lines are handed over at once.
bool HandOver(TextFile& file) {
  if (!FinishHandOver(file)) return false;
  if (file.Handed == nullptr) {
    try {
      file.Handed = std::make_unique_for_overwrite<char[]>(WriteBufferSize);
    } catch (const std::bad_alloc&) {
      return WriteOut(file, file.RecordEnd);
    }
  }
  std::swap(file.Pending, file.Handed);
  file.HandedSize = file.PendingSize;
  file.PendingSize = 0;
  if (!StartHandOver(file)) {
    std::swap(file.Pending, file.Handed);
    file.PendingSize = file.HandedSize;
    file.HandedSize = 0;
    return WriteOut(file, file.RecordEnd);
  }
  return true;
}

// Cuts an output file back to the end of the last record the system took
// whole, then closes it. Failures are ignored: the caller reports the one
// that brought it here.
void CutAndClose(TextFile& file) {
  FinishHandOver(file);
  file.HandOver.End();
  if (file.Written > file.WholeEnd) CutFile(file.Handle, file.WholeEnd);
  std::fclose(file.Handle);
  file.Handle = nullptr;
  ResetWriting(file);
}

FileResult Fail(TextFile& file, FileResult result) {
  if (file.ErrorNumber == 0) file.ErrorNumber = EIO;
  return result;
}

// Copies what `source` gives, up to its end, into a scratch file and
// returns that file standing at its start; nullptr on a failure, with the
// reason in `file`. The break key stops a source that never ends.
std::FILE* CopyToScratchFile(TextFile& file, std::FILE* source) {
  errno = 0;
  std::FILE* copy = CreateScratchFile();
  if (copy == nullptr) {
    file.ErrorNumber = SystemError();
    return nullptr;
  }
  bool copied = true;
  for (;;) {
    const std::size_t got = ReadWindow(source, file.Buffer.data(), ReadWindowSize);
    if (got == 0) {
      copied = !std::ferror(source);
      break;
    }
    if (std::fwrite(file.Buffer.data(), 1, got, copy) != got) {
      copied = false;
      break;
    }
  }
  if (copied) {
    errno = 0;
    copied = std::fseek(copy, 0, SEEK_SET) == 0;
  }
  if (!copied) {
    file.ErrorNumber = SystemError();
    std::fclose(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

void FailFileOperation(FileOperation operation, int nth, FileFault fault) {
  planned_failures[static_cast<int>(operation)] = {.CallsLeft = nth, .Fault = fault};
  WriteFailurePlanned = planned_failures[static_cast<int>(FileOperation::Write)].CallsLeft != 0;
  ReadFailurePlanned = planned_failures[static_cast<int>(FileOperation::Read)].CallsLeft != 0;
}

void ClearFileFaults() {
  planned_failures.fill({});
  WriteFailurePlanned = false;
  ReadFailurePlanned = false;
}

FileResult OpenForReading(TextFile& file, std::string_view name) {
  file.Name.assign(name);
  file.ErrorNumber = 0;
  file.Writing = false;
  if (FailsNow(file, FileOperation::Open)) return FileResult::OpenFailed;
  file.Handle = OpenInterruptibly(file.Name, "rb");
  if (file.Handle == nullptr) {
    file.ErrorNumber = SystemError();
    return FileResult::OpenFailed;
  }
  file.Buffer.resize(ReadWindowSize + WindowPadding);
  if (!IsRegularFile(file.Handle)) {
    // A pipe or a device gives its bytes only once, and every program reads
    // its source twice.
    std::FILE* copy = CopyToScratchFile(file, file.Handle);
    std::fclose(file.Handle);
    file.Handle = copy;
    if (file.Handle == nullptr) return FileResult::OpenFailed;
  }
  ResetReading(file);
  if (!DecideLineEnd(file)) {
    std::fclose(file.Handle);
    file.Handle = nullptr;
    return Fail(file, FileResult::OpenFailed);
  }
  return FileResult::Ok;
}

FileResult Rewind(TextFile& file) {
  if (FailsNow(file, FileOperation::Open)) return FileResult::OpenFailed;
  if (file.Handle == nullptr) {
    file.ErrorNumber = EBADF;
    return FileResult::OpenFailed;
  }
  // Always read again: the window of an earlier pass may hold bytes that
  // the file no longer has.
  errno = 0;
  if (std::fseek(file.Handle, 0, SEEK_SET) != 0) {
    file.ErrorNumber = SystemError();
    return FileResult::OpenFailed;
  }
  std::clearerr(file.Handle);
  ResetReading(file);
  if (!Fill(file)) return Fail(file, FileResult::OpenFailed);
  return FileResult::Ok;
}

namespace {

// Opens `name` for writing in `mode` ("wb" empties it, "ab" keeps it).
FileResult OpenOutput(TextFile& file, std::string_view name, const char* mode) {
  file.Name.assign(name);
  file.ErrorNumber = 0;
  file.Writing = true;
  if (FailsNow(file, FileOperation::Open)) return FileResult::OpenFailed;
  file.Handle = OpenInterruptibly(file.Name, mode);
  if (file.Handle == nullptr) {
    file.ErrorNumber = SystemError();
    return FileResult::OpenFailed;
  }
  // Pending is this file's only buffer.
  std::setvbuf(file.Handle, nullptr, _IONBF, 0);
  ResetWriting(file);
  // What a kept file holds already counts as whole: no cut ever reaches it.
  if (std::fseek(file.Handle, 0, SEEK_END) == 0) {
    const long size = std::ftell(file.Handle);
    if (size > 0) file.Written = file.RecordEnd = file.WholeEnd = static_cast<std::uint64_t>(size);
  }
  // Not filled: the system gives the pages as the lines reach them.
  if (file.PendingCapacity != WriteBufferSize) {
    file.Pending = std::make_unique_for_overwrite<char[]>(WriteBufferSize);
    file.PendingCapacity = WriteBufferSize;
  }
  RegisterOutput(&file);
  return FileResult::Ok;
}

}  // namespace

FileResult CreateForWriting(TextFile& file, std::string_view name) {
  return OpenOutput(file, name, "wb");
}

FileResult OpenForWriting(TextFile& file, std::string_view name) {
  return OpenOutput(file, name, "ab");
}

FileResult EmptyForWriting(TextFile& file) {
  if (file.Handle == nullptr) {
    file.ErrorNumber = EBADF;
    return FileResult::OpenFailed;
  }
  FinishHandOver(file);
  errno = 0;
  // Reopening the same name for writing empties it and leaves the file at
  // its start.
  file.Handle = ReopenFile(file.Name, "wb", file.Handle);
  if (file.Handle == nullptr) {
    file.ErrorNumber = SystemError();
    UnregisterOutput(&file);
    return FileResult::OpenFailed;
  }
  std::setvbuf(file.Handle, nullptr, _IONBF, 0);
  ResetWriting(file);
  return FileResult::Ok;
}

namespace {

// Passes over the rest of the current line, across as many windows as it
// takes, handing each piece of it that stands in one window to
// `take(begin, size)`; stops after the line end, at a Ctrl-Z or at the
// physical end.
template <typename Take>
FileResult WalkLine(TextFile& file, char terminator, Take take) {
  for (;;) {
    if (!EnsureByte(file)) return Fail(file, FileResult::ReadFailed);
    if (file.Position >= file.Filled) return FileResult::Ok;  // physical end
    const char* begin = file.Buffer.data() + file.Position;
    const std::size_t available = file.ControlZAt - file.Position;
    const char* found = static_cast<const char*>(std::memchr(begin, terminator, available));
    const std::size_t segment = found != nullptr ? static_cast<std::size_t>(found - begin) : available;
    take(begin, segment);
    file.Position += segment;
    if (found != nullptr) {
      ++file.Position;
      file.SkipLineFeed = terminator == CarriageReturn;
      return FileResult::Ok;
    }
    if (file.Position < file.Filled) {  // at the Ctrl-Z
      file.ControlZ = true;
      return FileResult::Ok;
    }
  }
}

// Reads the rest of the line whose first `length` characters are in `out`,
// keeping up to `capacity` of them, across as many windows as it takes.
FileResult CopyLine(TextFile& file, char terminator, char* out, std::size_t capacity,
                    std::size_t& length) {
  return WalkLine(file, terminator, [&](const char* begin, std::size_t segment) {
    const std::size_t kept = std::min(segment, capacity - length);
    std::memcpy(out + length, begin, kept);
    length += kept;
  });
}

// What every read does first: a failure met while looking ahead, and the
// line feed after the last line's carriage return.
FileResult StartRead(TextFile& file) {
  if (file.ReadError || !SettleLineFeed(file)) return Fail(file, FileResult::ReadFailed);
  return FileResult::Ok;
}

}  // namespace

FileResult ReadLine(TextFile& file, char* out, std::size_t capacity, std::size_t& length) {
  length = 0;
  if (FailsNow(file, FileOperation::Read)) return FileResult::ReadFailed;
  const FileResult started = StartRead(file);
  if (started != FileResult::Ok || file.ControlZ) return started;
  return CopyLine(file, file.Terminator, out, capacity, length);
}

namespace {

// ReadLineView after its planned-failure check.
FileResult ViewNextLine(TextFile& file, std::size_t capacity, std::string_view& line) {
  line = {};
  const FileResult started = StartRead(file);
  if (started != FileResult::Ok || file.ControlZ) return started;
  if (!EnsureByte(file)) return Fail(file, FileResult::ReadFailed);
  const char terminator = file.Terminator;
  // Most lines lie whole in the window: they are shown where they stand.
  const char* begin = file.Buffer.data() + file.Position;
  const std::size_t available = file.ControlZAt - file.Position;
  const char* found = static_cast<const char*>(std::memchr(begin, terminator, available));
  if (found != nullptr) {
    const auto segment = static_cast<std::size_t>(found - begin);
    line = std::string_view(begin, std::min(segment, capacity));
    file.Position += segment + 1;
    // The line feed after a carriage return goes at once when the window
    // holds the byte after it; otherwise the next read looks for it.
    if (terminator == CarriageReturn) {
      if (file.Position >= file.Filled) {
        file.SkipLineFeed = true;
      } else if (file.Buffer[file.Position] == LineFeed) {
        ++file.Position;
      }
    }
    return FileResult::Ok;
  }
  file.LineCopy.resize(std::max(file.LineCopy.size(), capacity));
  std::size_t length = 0;
  const FileResult result = CopyLine(file, terminator, file.LineCopy.data(), capacity, length);
  line = std::string_view(file.LineCopy.data(), length);
  return result;
}

// Counts the lines that end in [begin, last], `last` being a line end, and
// those whose first `capacity` characters hold `pattern`. `begin` is the
// start of a line. The pattern is looked for only where its anchor
// character stands.
void CountWholeLines(const char* begin, const char* last, char terminator, bool skip_line_feed,
                     std::string_view pattern, std::size_t capacity, LineCount& count) {
  count.Lines += static_cast<std::int64_t>(CountBytes(begin, last + 1, terminator));
  const std::size_t anchor = AnchorOf(pattern);
  const char* from = begin;  // where the pattern may start
  const char* look = begin + anchor;  // where its anchor may stand
  while (look < last) {
    const char* found =
        static_cast<const char*>(std::memchr(look, pattern[anchor], static_cast<std::size_t>(last - look)));
    if (found == nullptr) return;
    const char* at = found - anchor;
    if (at < from) {
      look = found + 1;
      continue;
    }
    // The pattern holds no line end: it ends before `last`, or nowhere.
    if (static_cast<std::size_t>(last - at) < pattern.size()) return;
    if (std::memcmp(at, pattern.data(), pattern.size()) != 0) {
      look = found + 1;
      continue;
    }
    // The line that holds the hit starts after the line end before it (and
    // after the line feed that a carriage return takes with it).
    const char* before = FindLastByte(begin, at, terminator);
    const char* start = before ? before + 1 : begin;
    if (before != nullptr && skip_line_feed && *start == LineFeed) ++start;
    if (static_cast<std::size_t>(at - start) + pattern.size() <= capacity) ++count.Holding;
    // One line counts once: go on after its end.
    from = static_cast<const char*>(
               std::memchr(at, terminator, static_cast<std::size_t>(last + 1 - at))) + 1;
    look = from + anchor;
  }
}

}  // namespace

FileResult ReadLineViewBeyondWindow(TextFile& file, std::size_t capacity, std::string_view& line) {
  line = {};
  if (FailsNow(file, FileOperation::Read)) return FileResult::ReadFailed;
  return ViewNextLine(file, capacity, line);
}

FileResult CountLines(TextFile& file, std::string_view pattern, std::size_t capacity,
                      LineCount& count) {
  count = {};
  if (FailsNow(file, FileOperation::Read)) return FileResult::ReadFailed;
  const char terminator = file.Terminator;
  const bool skip_line_feed = terminator == CarriageReturn;
  while (!AtEnd(file)) {
    if (file.ReadError) return Fail(file, FileResult::ReadFailed);
    const char* begin = file.Buffer.data() + file.Position;
    const std::size_t available = file.ControlZAt - file.Position;
    const char* last_end = FindLastByte(begin, begin + available, terminator);
    if (last_end == nullptr) {
      // A line that runs on past the window, or the last one of the file.
      std::string_view line;
      const FileResult result = ViewNextLine(file, capacity, line);
      if (result != FileResult::Ok) return result;
      ++count.Lines;
      if (ContainsText(line, pattern)) ++count.Holding;
      continue;
    }
    CountWholeLines(begin, last_end, terminator, skip_line_feed, pattern, capacity, count);
    file.Position += static_cast<std::size_t>(last_end - begin) + 1;
    file.SkipLineFeed = skip_line_feed;
  }
  if (file.ReadError) return Fail(file, FileResult::ReadFailed);
  return FileResult::Ok;
}

FileResult SkipLine(TextFile& file) {
  std::size_t length = 0;
  char none = 0;
  return ReadLine(file, &none, 0, length);
}

FileResult SkipLine(TextFile& file, bool& only_spaces) {
  only_spaces = true;
  if (FailsNow(file, FileOperation::Read)) return FileResult::ReadFailed;
  const FileResult started = StartRead(file);
  if (started != FileResult::Ok || file.ControlZ) return started;
  const char terminator = file.Terminator;
  // The line is looked at window by window, so its length does not matter.
  return WalkLine(file, terminator, [&](const char* begin, std::size_t segment) {
    only_spaces =
        only_spaces && std::all_of(begin, begin + segment, [](char c) { return c == ' '; });
  });
}

bool AtEndBeyondWindow(TextFile& file) {
  if (file.ReadError) return false;  // the next read reports the failure
  if (!SettleLineFeed(file)) return false;
  if (file.ControlZ) return true;
  if (!EnsureByte(file)) return false;
  if (file.Position >= file.Filled) return true;
  if (file.Position == file.ControlZAt) {
    file.ControlZ = true;
    return true;
  }
  return false;
}

namespace {

// Copies a line and its line end after the pending ones; the caller has
// made room for it. The slow path's own copy rather than PutLine: with the
// block copy inlined here, GCC stops inlining the writes' fast path into
// chefimpt and bookimpt, which then take 1 to 4% more instructions.
void AppendLine(TextFile& file, std::string_view text) {
  char* at = file.Pending.get() + file.PendingSize;
  // An empty text may have no characters at all to copy from.
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at[text.size()] = CarriageReturn;
  at[text.size() + 1] = LineFeed;
  file.PendingSize += text.size() + 2;
}

// Makes room for `size` more bytes: the finished records go to the system
// first, and when the unfinished one alone leaves no room, it goes too.
bool MakeRoom(TextFile& file, std::size_t size) {
  if (file.PendingSize + size <= file.PendingCapacity) return true;
  if (file.RecordEnd > file.Written && !WriteOut(file, file.RecordEnd)) return false;
  if (file.PendingSize + size <= file.PendingCapacity) return true;
  return WriteOut(file, PendingEnd(file));
}

}  // namespace

FileResult WriteLine(TextFile& file, std::string_view text) {
  FileFault fault{};
  const bool fails = FailsNow(file, FileOperation::Write, fault);
  WriteFailurePlanned = planned_failures[static_cast<int>(FileOperation::Write)].CallsLeft != 0;
  const std::size_t size = text.size() + 2;
  if (fails) {
    if (fault != FileFault::ShortWrite || file.Handle == nullptr) return FileResult::WriteFailed;
    if (MakeRoom(file, size)) AppendLine(file, text);
    WriteOut(file, PendingEnd(file), true);
    return FileResult::WriteFailed;
  }
  if (file.Handle == nullptr) {
    file.ErrorNumber = EBADF;
    return FileResult::WriteFailed;
  }
  if (size > file.PendingCapacity) {  // never: a line holds a few hundred characters
    file.ErrorNumber = EFBIG;
    return FileResult::WriteFailed;
  }
  if (!MakeRoom(file, size)) return FileResult::WriteFailed;
  AppendLine(file, text);
  return FileResult::Ok;
}

namespace {

// Notes that the lines written so far end a record.
void NoteRecordEnd(TextFile& file) {
  const std::uint64_t end = PendingEnd(file);
  if (end == file.RecordEnd) return;
  file.RecordEnd = end;
  // The record's last bytes are already with the system (a record too
  // large to hold is handed over unfinished): it is whole in the file.
  if (end == file.Written) {
    file.WholeEnd = end;
    file.RecordEnds.clear();
    return;
  }
  file.RecordEnds.push_back(end);
}

}  // namespace

FileResult MarkRecordEnd(TextFile& file) {
  NoteRecordEnd(file);
  if (file.PendingSize < WriteChunk) return FileResult::Ok;
  return HandOver(file) ? FileResult::Ok : FileResult::WriteFailed;
}

void DropUnfinishedLines(TextFile& file) {
  FinishHandOver(file);
  if (file.RecordEnd >= file.Written) {
    file.PendingSize = static_cast<std::size_t>(file.RecordEnd - file.Written);
    return;
  }
  // The system already took part of the unfinished lines (a record too large
  // to hold): they go off the file again.
  file.PendingSize = 0;
  if (!CutFile(file.Handle, file.RecordEnd) ||
      std::fseek(file.Handle, static_cast<long>(file.RecordEnd), SEEK_SET) != 0) {
    return;
  }
  file.Written = file.RecordEnd;
  file.WholeEnd = file.RecordEnd;
  file.RecordEnds.clear();
}

FileResult Close(TextFile& file) {
  if (file.Handle == nullptr) return FileResult::Ok;
  FileFault fault{};
  const bool planned = FailsNow(file, FileOperation::Close, fault);
  if (file.Writing) {
    UnregisterOutput(&file);
    NoteRecordEnd(file);
    const bool take_half = planned && fault == FileFault::ShortWrite;
    if (!WriteOut(file, file.RecordEnd, take_half)) {
      CutAndClose(file);
      return FileResult::WriteFailed;
    }
    file.HandOver.End();
    ResetWriting(file);
  }
  // Closing ended the last record, so everything handed over is whole
  // records: a failed close has nothing to cut.
  errno = 0;
  const int closed = std::fclose(file.Handle);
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

void CloseOutputFilesAtExit() {
  for (TextFile*& slot : open_outputs) {
    if (slot == nullptr) continue;
    TextFile& file = *slot;
    slot = nullptr;
    WriteOut(file, file.RecordEnd);
    CutAndClose(file);
  }
}

}  // namespace recipelib::platform
