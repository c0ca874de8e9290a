// Writing a text file of records: every line ends in CR LF, the lines
// gather in a buffer of fixed size, and the finished records are handed to
// the system in large blocks on a thread of their own while the next ones
// are written. However the program ends, the file holds whole records only:
// after a failed hand-over or at the break key it is cut back to the end of
// the last record that the system took whole.
#ifndef RECIPELIB_PLATFORM_TEXT_OUTPUT_H_
#define RECIPELIB_PLATFORM_TEXT_OUTPUT_H_

#include <cstddef>
#include <string_view>

#include "recipelib/byte_blocks.h"
#include "recipelib/platform/text_file.h"

namespace recipelib::platform {

// Creates `name` for writing; an existing file of that name is emptied.
// The name is never followed as a link: a link gives OutputIsLink and
// stays as it is, target and all. The file is locked for as long as it is
// open, so that another run (of any of the programs) that opens it gets
// OutputInUse and touches nothing.
FileResult CreateForWriting(TextFile& file, std::string_view name);

// Opens `name` for writing as CreateForWriting does, creating it when it
// does not exist; an existing file keeps every byte until EmptyForWriting.
// A file that this open made is removed again when it is closed, however
// the program ends, unless it was emptied for writing or written first.
FileResult OpenForWriting(TextFile& file, std::string_view name);

// Empties a file that OpenForWriting opened, before its first line is
// written: the file that was opened, whatever its name leads to now; the
// name is not looked at again. A failure leaves the file closed.
FileResult EmptyForWriting(TextFile& file);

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

// The way out of the program (the break key, a failed read or write among
// others): every output file still open is handed its finished records,
// cut back to the end of the last one the system took whole, and closed;
// failures are ignored, the program is ending, but a failed cut stays in
// the file record (CutFailureReason).
void CloseOutputFilesAtExit();

// The way out of a signal handler that must end the program at once (a
// second signal while the first one's way out runs): cuts every open
// output file back to the end of the last record the system has taken
// whole, once a block the system is taking on the hand-over thread is in,
// and removes one that OpenForWriting made and that was not emptied for
// writing; nothing else. The records not yet handed over are lost, no
// record is cut in the middle. Safe in a signal handler; the program must
// end right after it.
void CutOutputFilesNow();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_TEXT_OUTPUT_H_
