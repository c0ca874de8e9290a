// The text-file record that the reading (text_input.h) and the writing
// (text_output.h) of the converters' files share, with what both kinds of
// file do alike: the result codes, closing, and the reason of a failure.
// Every operation gives a result code; the reason of a failure is kept in
// the file record for the one-line report.
#ifndef RECIPELIB_PLATFORM_TEXT_FILE_H_
#define RECIPELIB_PLATFORM_TEXT_FILE_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "recipelib/byte_blocks.h"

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
  // The scratch copy of a source that can be read only once could not be
  // made or written (see ScratchFolder).
  ScratchFailed,
  // An output file refused at its opening, untouched: its name is a link,
  // or another run holds it.
  OutputIsLink,
  OutputInUse,
};

// One open text file. The fields belong to this unit and to the reading
// and writing units (text_input.h, text_output.h); other code only passes
// the record to their procedures. A record must not be copied or moved
// while it is open (the break key finds open output files by address).
struct TextFile {
  std::FILE* Handle = nullptr;
  std::string Name;          // the name it was opened with
  bool Writing = false;
  // The byte that ends a line: CR, or LF in a file that holds no CR at all;
  // a CR takes an LF right after it along.
  char Terminator = '\r';
  int ErrorNumber = 0;        // the system's code of the last failure, 0 if none
  bool ScratchCopy = false;   // reading the scratch copy of a source read once
  // Reading (text_input.h): a window of the file, in the first Filled
  // bytes of Buffer; Buffer[Filled] is always the Terminator, and Buffer
  // holds WindowPadding bytes more than the largest window.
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
  // Writing (text_output.h): lines not yet handed to the system, which has taken the first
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
  // Made by OpenForWriting and not emptied for writing since: closed with
  // nothing written, however the program ends, it is removed again.
  bool Created = false;
  // The system's code of a failed cut back to the end of the last whole
  // record, 0 if none.
  int CutErrorNumber = 0;
  // The place of an open output file among those that a second signal cuts
  // back at once (text_output.h); -1 for none.
  int OutputSlot = -1;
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

// The system's words for the failure of the last cut of an output file back
// to its last whole record, or an empty text when none failed.
std::string CutFailureReason(const TextFile& file);

// True when the open files `first` and `second` are the same file, however
// they were named.
bool SameOpenFile(const TextFile& first, const TextFile& second);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_TEXT_FILE_H_
