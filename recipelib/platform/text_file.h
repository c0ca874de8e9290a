// Text files as the converters read and write them: lines that end at a
// carriage return (or at a line feed in a file that holds no carriage return
// at all), Ctrl-Z as the end of the file, and CR LF after every line written.
// Every operation gives a result code; the reason of a failure is kept in
// the file record for the one-line report.
#ifndef RECIPELIB_PLATFORM_TEXT_FILE_H_
#define RECIPELIB_PLATFORM_TEXT_FILE_H_

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "recipelib/byte_blocks.h"
#include "recipelib/short_text.h"

namespace recipelib::platform {

// The size of the window through which a file is read.
inline constexpr std::size_t ReadWindowSize = 128 * 1024;
// Room after the window's bytes in its buffer: the byte right after them is
// always a line end, so that a search for the next line end stops there
// without counting, and a block of characters may be loaded from any place
// up to it.
inline constexpr std::size_t WindowPadding = 2 * BlockSize;

// The allocator of a read window's buffer, which starts on a page boundary.
// A window is read from a place in the file at a multiple of the window
// size, so its bytes then stand at the same place within a page of the
// buffer as within the file's pages that the system copies them from. Some
// processors copy at a fraction of their speed when the bytes go to a place
// a few bytes past the one they come from, counted within their pages, as
// they do into a buffer at the 16 bytes past a page that a large
// allocation usually gets.
template <typename T>
struct PageAlignedAllocator {
  using value_type = T;
  static constexpr std::align_val_t Alignment{4096};
  PageAlignedAllocator() = default;
  template <typename U>
  constexpr PageAlignedAllocator(const PageAlignedAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new(count * sizeof(T), Alignment));
  }
  void deallocate(T* pointer, std::size_t) noexcept { ::operator delete(pointer, Alignment); }
  template <typename U>
  bool operator==(const PageAlignedAllocator<U>&) const noexcept {
    return true;
  }
};

enum class FileResult {
  Ok = 0,
  OpenFailed,
  ReadFailed,
  WriteFailed,
  CloseFailed,
};

// One open text file. The fields belong to this unit; other code only passes
// the record to the procedures below. A record must not be copied or moved
// while it is open (the break key finds open output files by address).
struct TextFile {
  std::FILE* Handle = nullptr;
  std::string Name;          // the name it was opened with
  bool Writing = false;
  // The byte that ends a line: CR, or LF in a file that holds no CR at all;
  // a CR takes an LF right after it along.
  char Terminator = '\r';
  int ErrorNumber = 0;        // the system's code of the last failure, 0 if none
  // Reading: a window of the file, in the first Filled bytes of Buffer;
  // Buffer[Filled] is always the Terminator, and Buffer holds WindowPadding
  // bytes more than the largest window.
  std::vector<char, PageAlignedAllocator<char>> Buffer;
  std::vector<char> LineCopy;  // a line that crosses the end of the window
  std::size_t Position = 0;
  std::size_t Filled = 0;
  std::size_t ControlZAt = 0;  // where the first Ctrl-Z of the window stands, or Filled
                               // (0 while the window is empty or its read failed)
  bool PhysicalEnd = false;    // nothing more to read from the handle
  bool ControlZ = false;       // a Ctrl-Z byte was met: the file ends there
  bool SkipLineFeed = false;   // a line ended at CR: an LF right after it goes too
  bool ReadError = false;      // a read failed while looking ahead
  // Writing: lines not yet handed to the system, which has taken the first
  // Written bytes of the file, in the first PendingSize bytes of a buffer of
  // fixed size made when the file is opened. Offsets count from the start
  // of the file.
  std::unique_ptr<char[]> Pending;
  std::size_t PendingCapacity = 0;
  std::size_t PendingSize = 0;
  std::uint64_t Written = 0;
  std::uint64_t RecordEnd = 0;  // where the last finished record ends
  std::uint64_t WholeEnd = 0;   // the end of the last finished record written whole
  std::vector<std::uint64_t> RecordEnds;  // ends of finished records past WholeEnd
  // A hand-over the system is still taking on a thread of its own while the
  // next lines are written, when HandedSize is not 0: the first HandedSize
  // bytes of Handed, which follow the Written bytes in the file. Once the
  // thread is done with it, it has set HandedTaken and HandedError (the
  // system's code, 0 if none). A failed hand-over stays failed:
  // HandOverFailed.
  std::unique_ptr<char[]> Handed;
  std::size_t HandedSize = 0;
  std::size_t HandedTaken = 0;
  int HandedError = 0;
  bool HandOverFailed = false;
  // The thread that takes the hand-overs, from the first one to the close.
  // Given is set when a hand-over is given to it and cleared when it is
  // done; Stop ends it. Last, so that a record that goes away stops its
  // thread before anything the thread uses goes.
  struct HandOverThread {
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Given = false;
    bool Stop = false;
    HandOverThread() = default;
    HandOverThread(const HandOverThread&) = delete;
    HandOverThread& operator=(const HandOverThread&) = delete;
    ~HandOverThread() { End(); }
    // Ends the thread, if there is one, once it is done.
    void End() {
      if (!Thread.joinable()) return;
      {
        const std::lock_guard<std::mutex> hold(Lock);
        Stop = true;
      }
      Changed.notify_all();
      Thread.join();
      Stop = false;
    }
  } HandOver;
};

// Opens an existing file for reading at its first line. A directory, or a
// file that opens but cannot be read, fails with OpenFailed. A source that
// cannot be read twice (a pipe, a device) is copied once into a scratch file
// in the temporary folder, which is read from then on and vanishes with it.
FileResult OpenForReading(TextFile& file, std::string_view name);

// Sets an open input file back to its first line. The file is read again
// from the system, so a file changed since it was opened is read as it
// stands now.
FileResult Rewind(TextFile& file);

// Creates `name` for writing; an existing file of that name is emptied.
FileResult CreateForWriting(TextFile& file, std::string_view name);

// Opens `name` for writing, creating it when it does not exist; an existing
// file keeps every byte until EmptyForWriting. It fails where
// CreateForWriting would (a directory, a file that may not be written).
FileResult OpenForWriting(TextFile& file, std::string_view name);

// Empties a file that OpenForWriting opened, before its first line is
// written. A failure leaves the file closed.
FileResult EmptyForWriting(TextFile& file);

// Reads the next line into `out`, which holds `capacity` characters: the
// characters up to the line end, the first `capacity` of them when the line
// is longer (the rest of that line is skipped). At the end of the file the
// line is empty. Sets `length` to the characters stored.
FileResult ReadLine(TextFile& file, char* out, std::size_t capacity, std::size_t& length);

template <std::size_t N>
FileResult ReadLine(TextFile& file, ShortText<N>& line) {
  std::size_t length = 0;
  const FileResult result = ReadLine(file, line.Data(), N, length);
  line.SetLength(length);
  return result;
}

// True while a test has planned a failure of a read (file_faults.h): every
// read then goes the general way, which counts the calls.
extern bool ReadFailurePlanned;

// Where the next line starts in the window when nothing is left over from
// the line before (a line feed to pass over, a failure met) nor planned and
// the window holds more bytes before its Ctrl-Z; nullptr otherwise, and the
// general way reads the line. A Ctrl-Z once met leaves the reading at
// ControlZAt. From the place given on, a line end stands at the latest
// right after the window's bytes, and a block of BlockSize bytes may be
// loaded from any place up to that line end.
inline const char* NextLineInWindow(const TextFile& file) {
  if (ReadFailurePlanned || file.SkipLineFeed || file.ReadError ||
      file.Position >= file.ControlZAt) {
    return nullptr;
  }
  return file.Buffer.data() + file.Position;
}

// True when the line end at `end`, found after NextLineInWindow, closes a
// line that lies whole in the window, before its Ctrl-Z.
inline bool EndsLineInWindow(const TextFile& file, const char* end) {
  return end < file.Buffer.data() + file.ControlZAt;
}

// Where the next line ends when it lies whole in the window (see
// NextLineInWindow); nullptr otherwise. Sixteen bytes are looked at a time;
// the line end after the window stops the search.
inline const char* FindLineEndInWindow(const TextFile& file) {
  const char* at = NextLineInWindow(file);
  if (at == nullptr) return nullptr;
  for (;; at += BlockSize) {
    const unsigned ends = BytesEqualMask(LoadBlock(at), file.Terminator);
    if (ends != 0) {
      const char* end = at + std::countr_zero(ends);
      return EndsLineInWindow(file, end) ? end : nullptr;
    }
  }
}

// Moves the reading past the line end at `end` (from FindLineEndInWindow),
// and past the line feed after a carriage return; when the window ends
// right after the carriage return, the next read looks for the line feed.
inline void PassLineEnd(TextFile& file, const char* end) {
  const char* const window = file.Buffer.data();
  auto next = static_cast<std::size_t>(end - window) + 1;
  if (file.Terminator == '\r') {
    file.SkipLineFeed = next == file.Filled;
    // The byte after the window is a carriage return, never a line feed.
    if (window[next] == '\n') ++next;
  }
  file.Position = next;
}

// The first `capacity` characters of the line that ends at `end` (from
// FindLineEndInWindow), where they stand; the reading moves past the line.
inline std::string_view TakeLineInWindow(TextFile& file, const char* end, std::size_t capacity) {
  const char* begin = file.Buffer.data() + file.Position;
  const std::string_view line(begin, std::min(static_cast<std::size_t>(end - begin), capacity));
  PassLineEnd(file, end);
  return line;
}

// ReadLineView for a line that FindLineEndInWindow does not find.
FileResult ReadLineViewBeyondWindow(TextFile& file, std::size_t capacity, std::string_view& line);

// Like ReadLine, without copying: `line` shows the first `capacity`
// characters of the next line, valid until the next operation on `file`.
// A line that lies whole in the window is shown where it stands, without a
// call.
inline FileResult ReadLineView(TextFile& file, std::size_t capacity, std::string_view& line) {
  const char* end = FindLineEndInWindow(file);
  if (end == nullptr) [[unlikely]] return ReadLineViewBeyondWindow(file, capacity, line);
  line = TakeLineInWindow(file, end, capacity);
  return FileResult::Ok;
}

// The lines from where `file` stands to its end, and how many of them hold
// `pattern` within their first `capacity` characters.
struct LineCount {
  std::int64_t Lines = 0;
  std::int64_t Holding = 0;
};

// Reads `file` to its end and counts its lines as ReadLineView with
// `capacity` would read them, and the lines among them whose first
// `capacity` characters hold `pattern` (not empty, without a line end).
// Whole windows are scanned at once rather than line by line.
FileResult CountLines(TextFile& file, std::string_view pattern, std::size_t capacity,
                      LineCount& count);

// Skips the next line without keeping any of it.
FileResult SkipLine(TextFile& file);

// Skips the next line, however long, and sets `only_spaces` when it holds
// no character other than a space (an empty line does too).
FileResult SkipLine(TextFile& file, bool& only_spaces);

// AtEnd when the window alone cannot tell: a line feed may still have to
// be passed over, a window read or a Ctrl-Z met.
bool AtEndBeyondWindow(TextFile& file);

// True at the physical end of the file and at a Ctrl-Z byte. Most calls
// stand inside the window, before its Ctrl-Z: those are told at once.
inline bool AtEnd(TextFile& file) {
  if (!file.ReadError && !file.SkipLineFeed && !file.ControlZ &&
      file.Position < file.ControlZAt) {
    return false;
  }
  return AtEndBeyondWindow(file);
}

// Writes `text` followed by carriage return and line feed. The lines are
// handed to the system in large blocks of finished records; what the system
// takes counts, even when it fails part-way through a block.
FileResult WriteLine(TextFile& file, std::string_view text);

// True while a test has planned a failure of a write (file_faults.h): every
// write then goes through WriteLine, which counts the calls.
extern bool WriteFailurePlanned;

// False in the usual case, when `size` more bytes of lines can go straight
// into the buffer after the pending ones: it has the room without handing
// records over, and no failure is planned. True when they must go through
// WriteLine.
inline bool NeedsWriteLine(const TextFile& file, std::size_t size) {
  return file.PendingSize + size > file.PendingCapacity || WriteFailurePlanned ||
         file.Handle == nullptr;
}

// Room for `size` bytes of lines after the pending ones, which the caller
// writes there itself (PutLine) and then adds to them (TakePutLines), unless
// NeedsWriteLine; then nullptr, and the lines go through WriteLine one by
// one.
inline char* RoomForLines(TextFile& file, std::size_t size) {
  return NeedsWriteLine(file, size) ? nullptr : file.Pending.get() + file.PendingSize;
}

// Writes a line end, CR and LF, at `at`; returns the place after it.
inline char* PutLineEnd(char* at) {
  at[0] = '\r';
  at[1] = '\n';
  return at + 2;
}

// Writes `text` and a line end at `at`, in room that RoomForLines gave;
// returns the place after them.
inline char* PutLine(char* at, std::string_view text) {
  CopyShortText(text.data(), text.size(), at);
  return PutLineEnd(at + text.size());
}

// Adds the lines put from the start of the room that RoomForLines gave up
// to `end` to the pending ones.
inline void TakePutLines(TextFile& file, const char* end) {
  file.PendingSize = static_cast<std::size_t>(end - file.Pending.get());
}

// WriteLine for the usual case, a line that fits in the buffer: copied
// there without a call; any other case goes to WriteLine.
inline FileResult WriteLineFast(TextFile& file, std::string_view text) {
  if (NeedsWriteLine(file, text.size() + 2)) return WriteLine(file, text);
  PutLine(file.Pending.get() + file.PendingSize, text);
  file.PendingSize += text.size() + 2;
  return FileResult::Ok;
}

// Marks that every line written so far belongs to finished records, and
// hands them to the system once about a megabyte is pending. However the
// program ends, an output file holds whole records only: the break key and
// every failure leave it cut back to the end of the last finished record
// that the system took whole.
FileResult MarkRecordEnd(TextFile& file);

// Forgets the lines written since the last record mark, so that closing the
// file keeps only finished records; a part of them that the system already
// took is cut off the file again.
void DropUnfinishedLines(TextFile& file);

// Hands every line written to the system and closes the file; closing ends
// the last record. When the hand-over fails, the file is cut back to the end
// of the last whole record before it is closed. Closing a file that is not
// open succeeds and does nothing.
FileResult Close(TextFile& file);

// True while the file is open.
bool IsOpen(const TextFile& file);

// The system's words for the last failure of `file` ("No space left on
// device"), or an empty text when there was none.
std::string FailureReason(const TextFile& file);

// The way out of the program (the break key, a failed read or write among
// others): every output file still open is handed its finished records,
// cut back to the end of the last one the system took whole, and closed;
// failures are ignored, the program is ending.
void CloseOutputFilesAtExit();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_TEXT_FILE_H_
