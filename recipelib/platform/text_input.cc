#include "recipelib/platform/text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "recipelib/platform/console.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/file_system.h"
#include "recipelib/platform/text_file_internal.h"

namespace recipelib::platform {
namespace {

constexpr char ControlZByte = 26;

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

// Copies what `source` gives, up to its end, into a scratch file and
// returns that file standing at its start; nullptr on a failure, with the
// reason in `file`. The break key stops a source that never ends.
FileResult CopyToScratchFile(TextFile& file, std::FILE* source, std::FILE*& copy) {
  errno = 0;
  copy = CreateScratchFile();
  if (copy == nullptr) {
    file.ErrorNumber = SystemError();
    return FileResult::ScratchFailed;
  }
  FileResult result = FileResult::Ok;
  for (;;) {
    errno = 0;
    const std::size_t got = ReadWindow(source, file.Buffer.data(), ReadWindowSize);
    if (got == 0) {
      if (std::ferror(source)) result = FileResult::ReadFailed;
      break;
    }
    errno = 0;
    if (std::fwrite(file.Buffer.data(), 1, got, copy) != got) {
      result = FileResult::ScratchFailed;
      break;
    }
  }
  if (result == FileResult::Ok) {
    // A full disk may show only when the copy's last bytes are written.
    errno = 0;
    if (std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0) {
      result = FileResult::ScratchFailed;
    }
  }
  if (result != FileResult::Ok) {
    file.ErrorNumber = SystemError();
    std::fclose(copy);
    copy = nullptr;
  }
  return result;
}

// The result of an open that failed with `result` after the file opened. A
// directory opens on some systems and fails at its first read: it is no
// file to open, as where it does not open at all.
FileResult FailedOpen(TextFile& file, FileResult result) {
  if (result == FileResult::ReadFailed && file.ErrorNumber == EISDIR) return FileResult::OpenFailed;
  return Fail(file, result);
}

}  // namespace

FileResult OpenForReading(TextFile& file, std::string_view name) {
  file.Name.assign(name);
  file.ErrorNumber = 0;
  file.Writing = false;
  file.ScratchCopy = false;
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
    std::FILE* copy = nullptr;
    const FileResult copied = CopyToScratchFile(file, file.Handle, copy);
    std::fclose(file.Handle);
    file.Handle = copy;
    if (copied != FileResult::Ok) return FailedOpen(file, copied);
    file.ScratchCopy = true;
  }
  ResetReading(file);
  if (!DecideLineEnd(file)) {
    std::fclose(file.Handle);
    file.Handle = nullptr;
    return FailedOpen(file, FileResult::ReadFailed);
  }
  return FileResult::Ok;
}

bool ReadsScratchCopy(const TextFile& file) { return file.ScratchCopy; }

FileResult MoveInput(TextFile& file, TextFile& from) {
  file.Handle = from.Handle;
  from.Handle = nullptr;
  file.Name = std::move(from.Name);
  file.Writing = false;
  file.Terminator = from.Terminator;
  file.ErrorNumber = 0;
  file.ScratchCopy = from.ScratchCopy;
  file.Buffer.swap(from.Buffer);
  file.Buffer.resize(ReadWindowSize + WindowPadding);
  return Rewind(file);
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
// those whose first `capacity` characters hold `pattern` and pass `holds`
// (when not null). `begin` is the start of a line. The pattern is looked
// for only where its anchor character stands.
void CountWholeLines(const char* begin, const char* last, char terminator, bool skip_line_feed,
                     std::string_view pattern, std::size_t capacity, LineTest holds,
                     LineCount& count) {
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
    // One line counts once: go on after its end, which is near, at `last`
    // at the latest: looked for sixteen bytes at a time.
    const char* end = at;
    unsigned ends = 0;
    while ((ends = BytesEqualMask(LoadBlock(end), terminator)) == 0) end += BlockSize;
    end += std::countr_zero(ends);
    if (static_cast<std::size_t>(at - start) + pattern.size() <= capacity &&
        (holds == nullptr ||
         holds(std::string_view(start, std::min(static_cast<std::size_t>(end - start), capacity))))) {
      ++count.Holding;
    }
    from = end + 1;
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
  return CountLines(file, pattern, capacity, nullptr, count);
}

FileResult CountLines(TextFile& file, std::string_view pattern, std::size_t capacity,
                      LineTest holds, LineCount& count) {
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
      if (ContainsText(line, pattern) && (holds == nullptr || holds(line))) ++count.Holding;
      continue;
    }
    CountWholeLines(begin, last_end, terminator, skip_line_feed, pattern, capacity, holds, count);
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

}  // namespace recipelib::platform
