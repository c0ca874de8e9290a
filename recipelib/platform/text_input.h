// Reading a text file from its start to its end, as many times as the
// program asks: lines end at a carriage return (or at a line feed in a file
// that holds no carriage return at all), and Ctrl-Z ends the file. The file
// is read through a window of ReadWindowSize bytes; a line that lies whole
// in it is shown where it stands. Rewind reads the file again as it now
// stands; a source that can be read only once is copied into a scratch file
// when it is opened. Once the system fails a read, every later read fails
// too, until Rewind.
#ifndef RECIPELIB_PLATFORM_TEXT_INPUT_H_
#define RECIPELIB_PLATFORM_TEXT_INPUT_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recipelib/byte_blocks.h"
#include "recipelib/platform/text_file.h"
#include "recipelib/short_text.h"

namespace recipelib::platform {

// Opens an existing file for reading at its first line. A file that cannot
// be found or opened, and a directory, fail with OpenFailed; a file that
// opens but whose first read fails gives ReadFailed. A source that cannot be
// read twice (a pipe, a device) is copied once into a scratch file in the
// temporary folder (ScratchFolder), which is read from then on and vanishes
// with it: a failed read of the source gives ReadFailed, a scratch file that
// cannot be made or written ScratchFailed.
FileResult OpenForReading(TextFile& file, std::string_view name);

// True when `file` reads the scratch copy of a source that gives its bytes
// only once (a pipe, a device): opening its name again would not find them.
bool ReadsScratchCopy(const TextFile& file);

// Makes `file`, which is closed, read what `from` reads (the same handle,
// name and line ends), standing at its first line; `from` is left closed.
// The way to keep a source open while the record it was opened in is
// needed for another one.
FileResult MoveInput(TextFile& file, TextFile& from);

// Sets an open input file back to its first line. The file is read again
// from the system, so a file changed since it was opened is read as it
// stands now.
FileResult Rewind(TextFile& file);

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

// A test of a line's first characters, as ReadLineView shows them.
using LineTest = bool (*)(std::string_view line);

// CountLines, counting only the lines holding `pattern` whose first
// `capacity` characters pass `holds` as well: a test that most lines of a
// file need not be read for, since they do not hold the pattern.
FileResult CountLines(TextFile& file, std::string_view pattern, std::size_t capacity,
                      LineTest holds, LineCount& count);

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

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_TEXT_INPUT_H_
