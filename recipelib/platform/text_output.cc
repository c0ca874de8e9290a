#include "recipelib/platform/text_output.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "recipelib/platform/background_thread.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/directory.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/file_system.h"
#include "recipelib/platform/text_file_internal.h"

namespace recipelib::platform {
namespace {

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

// The output files now open, for the break key's way out.
std::array<TextFile*, 4> open_outputs{};

// What a second signal needs to cut an open output file back at once
// (CutOutputFilesNow), in the slot of the file's OutputSlot: the file's
// number (-1 for none), the end of the last record the system has taken
// whole, whether the hand-over thread is handing bytes to the system, and
// whether the file is one the run made and has not emptied for writing,
// with its name, to be removed instead. The program and the hand-over
// thread write them, the signal handler reads them.
struct CutPoint {
  std::atomic<int> Number = -1;
  std::atomic<std::uint64_t> WholeEnd = 0;
  std::atomic<bool> HandingOver = false;
  std::atomic<bool> Created = false;
  std::array<char, 1024> Name{};  // a longer name is never removed this way
};
static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "a signal handler may only read atomics that need no lock");
std::array<CutPoint, std::tuple_size_v<decltype(open_outputs)>> cut_points;

// Set once a signal handler cuts the files: no hand-over starts after it.
std::atomic<bool> cutting_now = false;

void RegisterOutput(TextFile* file) {
  for (std::size_t i = 0; i < open_outputs.size(); ++i) {
    if (open_outputs[i] == nullptr && cut_points[i].Number == -1) {
      open_outputs[i] = file;
      file->OutputSlot = static_cast<int>(i);
      CutPoint& point = cut_points[i];
      point.WholeEnd = file->WholeEnd;
      const bool named = file->Name.size() < point.Name.size();
      point.Name.fill('\0');
      if (named) file->Name.copy(point.Name.data(), file->Name.size());
      point.Created = file->Created && named;
      point.Number = FileNumber(file->Handle);
      return;
    }
  }
}

// Takes `file` off the files that the break key's way out closes; its cut
// point stays until ReleaseCutPoint, right before the file is closed.
void UnregisterOutput(TextFile* file) {
  for (TextFile*& slot : open_outputs) {
    if (slot == file) slot = nullptr;
  }
}

void ReleaseCutPoint(TextFile& file) {
  if (file.OutputSlot < 0) return;
  cut_points[static_cast<std::size_t>(file.OutputSlot)].Number = -1;
  file.OutputSlot = -1;
}

// Tells a second signal that the file is no longer one to remove.
void NoteKept(const TextFile& file) {
  if (file.OutputSlot >= 0) cut_points[static_cast<std::size_t>(file.OutputSlot)].Created = false;
}

// Tells a second signal the end of the last whole record, after a change
// of WholeEnd. Where the end moves back (the file emptied), it is told
// before the file is cut.
void NoteWholeEnd(const TextFile& file) {
  if (file.OutputSlot >= 0) {
    cut_points[static_cast<std::size_t>(file.OutputSlot)].WholeEnd = file.WholeEnd;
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
  if (put != 0 && file.Created) NoteKept(file);
  const auto whole = std::upper_bound(file.RecordEnds.begin(), file.RecordEnds.end(), file.Written);
  if (whole != file.RecordEnds.begin()) {
    file.WholeEnd = *(whole - 1);
    file.RecordEnds.erase(file.RecordEnds.begin(), whole);
    NoteWholeEnd(file);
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

// Hands the block given to the hand-over thread to the system, and tells a
// second signal the new end of the whole records once the system has taken
// the block: it holds finished records only. Once a signal handler cuts the
// files, no block goes any more: the thread waits for the program's end.
void TakeHandedBlock(TextFile& file) {
  CutPoint* const point =
      file.OutputSlot >= 0 ? &cut_points[static_cast<std::size_t>(file.OutputSlot)] : nullptr;
  if (point != nullptr) {
    point->HandingOver = true;
    if (cutting_now) {
      point->HandingOver = false;
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }
  file.HandedTaken = PutBytes(file.Handle, file.Handed.get(), file.HandedSize, file.HandedError);
  if (point != nullptr) {
    if (file.HandedError == 0) point->WholeEnd = file.Written + file.HandedSize;
    point->HandingOver = false;
  }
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
    TakeHandedBlock(file);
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

// Cuts an output file back to `length` bytes; a failure is kept in
// CutErrorNumber, apart from the failure that called for the cut.
bool CutBack(TextFile& file, std::uint64_t length) {
  const int reported = file.ErrorNumber;
  errno = 0;
  if (FailsNow(file, FileOperation::Cut)) {
    file.CutErrorNumber = file.ErrorNumber;
    file.ErrorNumber = reported;
    return false;
  }
  if (CutFile(file.Handle, length)) return true;
  file.CutErrorNumber = SystemError();
  return false;
}

// What goes before an output file's handle is closed. A file the run made
// and has written nothing to goes again, whatever way the program ends
// (the answer "N", the end of the input, the break key at the question).
void PrepareOutputClose(TextFile& file) {
  if (file.Created && file.Written == 0) RemoveCreatedFile(file.Name, file.Handle);
  file.Created = false;
  ReleaseCutPoint(file);
}

void CloseOutputHandle(TextFile& file) {
  PrepareOutputClose(file);
  std::fclose(file.Handle);
  file.Handle = nullptr;
}

// Cuts an output file back to the end of the last record the system took
// whole, then closes it. A failed cut is kept in CutErrorNumber; other
// failures are ignored: the caller reports the one that brought it here.
void CutAndClose(TextFile& file) {
  FinishHandOver(file);
  file.HandOver.End();
  if (file.Written > file.WholeEnd) CutBack(file, file.WholeEnd);
  CloseOutputHandle(file);
  ResetWriting(file);
}

}  // namespace

namespace {

// Opens `name` for writing, emptied unless `keep`.
FileResult OpenOutput(TextFile& file, std::string_view name, bool keep) {
  file.Name.assign(name);
  file.ErrorNumber = 0;
  file.CutErrorNumber = 0;
  file.Writing = true;
  file.Created = false;
  if (FailsNow(file, FileOperation::Open)) return FileResult::OpenFailed;
  OutputOpening how = OutputOpening::Failed;
  // A wait (a FIFO that nobody reads) is cut short by the break key and the
  // ending signals, which then end the program; it is not started again.
  for (;;) {
    CheckBreak();
    errno = 0;
    file.Handle = OpenOutputFile(file.Name, keep, how);
    if (file.Handle != nullptr || errno != EINTR) break;
  }
  if (file.Handle == nullptr) {
    file.ErrorNumber = SystemError();
    if (how == OutputOpening::IsLink) return FileResult::OutputIsLink;
    if (how == OutputOpening::InUse) return FileResult::OutputInUse;
    return FileResult::OpenFailed;
  }
  // Only the open that keeps a file until it is emptied removes one it made.
  file.Created = keep && how == OutputOpening::Created;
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
  return OpenOutput(file, name, false);
}

FileResult OpenForWriting(TextFile& file, std::string_view name) {
  return OpenOutput(file, name, true);
}

FileResult EmptyForWriting(TextFile& file) {
  if (file.Handle == nullptr) {
    file.ErrorNumber = EBADF;
    return FileResult::OpenFailed;
  }
  FinishHandOver(file);
  // The file that was opened is emptied, wherever its name leads now; a
  // device or a FIFO has nothing to empty. A second signal from here on
  // keeps nothing of it.
  file.WholeEnd = 0;
  NoteWholeEnd(file);
  errno = 0;
  if (IsRegularFile(file.Handle) &&
      (!CutFile(file.Handle, 0) || std::fseek(file.Handle, 0, SEEK_SET) != 0)) {
    file.ErrorNumber = SystemError();
    UnregisterOutput(&file);
    CloseOutputHandle(file);
    return FileResult::OpenFailed;
  }
  file.Created = false;
  NoteKept(file);
  ResetWriting(file);
  return FileResult::Ok;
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
  WriteFailurePlanned = PlannedFailures[static_cast<int>(FileOperation::Write)].CallsLeft != 0;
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
    NoteWholeEnd(file);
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
  if (!CutBack(file, file.RecordEnd) ||
      std::fseek(file.Handle, static_cast<long>(file.RecordEnd), SEEK_SET) != 0) {
    return;
  }
  file.Written = file.RecordEnd;
  file.WholeEnd = file.RecordEnd;
  file.RecordEnds.clear();
  NoteWholeEnd(file);
}

bool HandOverAtClose(TextFile& file, bool take_half) {
  UnregisterOutput(&file);
  NoteRecordEnd(file);
  if (!WriteOut(file, file.RecordEnd, take_half)) {
    CutAndClose(file);
    return false;
  }
  file.HandOver.End();
  PrepareOutputClose(file);
  ResetWriting(file);
  return true;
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

void CutOutputFilesNow() {
  cutting_now = true;
  for (CutPoint& point : cut_points) {
    // A block the system is taking now is waited for: cut before its end,
    // the file would grow again behind the cut.
    while (point.HandingOver) {
    }
    const int number = point.Number;
    if (number < 0) continue;
    if (point.Created) {
      RemoveCreatedFileNow(point.Name.data(), number);
    } else {
      CutFileNow(number, point.WholeEnd);
    }
  }
}

}  // namespace recipelib::platform