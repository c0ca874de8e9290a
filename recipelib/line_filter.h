// The cleaning of one source line before a converter keeps it: the line is
// decoded, one byte per source character, and the control bytes go (see
// character_folding.h).
#ifndef RECIPELIB_LINE_FILTER_H_
#define RECIPELIB_LINE_FILTER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recipelib/byte_blocks.h"
#include "recipelib/character_folding.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/short_text.h"

namespace recipelib {

// Stores in `line` the first 100 characters of the source line `source`
// (its raw bytes as read, up to 400 of them) as decoded text: line feed,
// carriage return, space to "~" and the degree sign (248) as they are, tab
// and the other blanks as a blank, other control bytes removed, and every
// other character as its spelling or its stand-in code; the characters
// keep their order. A line of a recipe passes its number as `keep_as`, so
// that it is read in the recipe's encoding (see ReadRecipeAgain).
inline void FilterLine(std::string_view source, ShortText<100>& line, std::int64_t keep_as = 0) {
  DecodeSourceLine(source, line, keep_as);
}

// The same on a line already read into `line`, in place.
void FilterLine(ShortText<100>& line);

// The longest line that ReadPlainLine reads: six blocks, all within the
// 100 characters of the line.
inline constexpr std::size_t LongestPlainLine = 6 * BlockSize - 1;

// Two characters whose presence ReadPlainLines notes for each line it
// reads, so that a caller that asks of every line whether it holds one of
// them need not look at the line again: bit 1 of the line's note is set
// when it holds `First`, bit 2 when it holds `Second`.
struct NotedCharacters {
  char First;
  char Second;
};

namespace line_filter_internal {

// The plain line at `begin` copied to `out`, sixteen characters at a time:
// its length, or LongestPlainLine + 1 when a character other than space to
// "~" comes before `terminator` or the line is longer. Sets `marked` when
// the line holds `mark`, and, when `Noting`, `note` to the line's note of
// `noted`. Bytes after the line end are copied too, within the first 96
// characters.
template <bool Noting>
inline std::size_t CopyPlainLine(const char* begin, char terminator, char* out, char mark,
                                 bool& marked, NotedCharacters noted, unsigned char& note) {
  unsigned marks = 0;
  unsigned firsts = 0;
  unsigned seconds = 0;
  for (std::size_t at = 0; at < LongestPlainLine; at += BlockSize) {
    const ByteBlock block = LoadBlock(begin + at);
    StoreBlock(out + at, block);
    const unsigned plain = PlainBytesMask(block);
    const unsigned mark_bits = BytesEqualMask(block, mark);
    unsigned first_bits = 0;
    unsigned second_bits = 0;
    if constexpr (Noting) {
      first_bits = BytesEqualMask(block, noted.First);
      second_bits = BytesEqualMask(block, noted.Second);
    }
    if (plain != 0xFFFFu) {
      // The first character that is not plain must be the line end.
      const unsigned first_other = ~plain & (plain + 1);
      const std::size_t length = at + static_cast<std::size_t>(std::countr_zero(first_other));
      if (begin[length] != terminator) break;
      const unsigned in_line = first_other - 1;
      marked = (marks | (mark_bits & in_line)) != 0;
      if constexpr (Noting) {
        note = static_cast<unsigned char>(((firsts | (first_bits & in_line)) != 0 ? 1 : 0) |
                                          ((seconds | (second_bits & in_line)) != 0 ? 2 : 0));
      }
      return length;
    }
    marks |= mark_bits;
    if constexpr (Noting) {
      firsts |= first_bits;
      seconds |= second_bits;
    }
  }
  return LongestPlainLine + 1;
}

}  // namespace line_filter_internal

// ReadPlainLine on the lines that follow one another, into lines[0],
// lines[1] and so on, at most `most` of them: stops before a line that is
// not such a usual line, and after one that holds `mark`, which is then
// the last line read and sets `last_marked`. Returns the number of lines
// read. The usual lines of a window are read in one loop, so that a line
// costs little more than the look at its bytes; a call reads many lines.
std::size_t ReadPlainLines(platform::TextFile& file, ShortText<100>* lines, std::size_t most,
                           char mark, bool& last_marked);

// The same, noting the characters `noted` of lines[i] in notes[i].
std::size_t ReadPlainLines(platform::TextFile& file, ShortText<100>* lines, unsigned char* notes,
                           NotedCharacters noted, std::size_t most, char mark, bool& last_marked);

// The same, stopping after a line that holds `mark` only when it begins
// with mark_starts.First or mark_starts.Second, for a caller that looks
// for lines that both hold the character and begin so: the many others
// that hold it are read on with the lines around them.
std::size_t ReadPlainLines(platform::TextFile& file, ShortText<100>* lines, unsigned char* notes,
                           NotedCharacters noted, std::size_t most, char mark,
                           NotedCharacters mark_starts, bool& last_marked);

// Room for lines that ReadPlainLines keeps one after the other: from At to
// End, each line a byte that holds its length followed by its characters.
struct PackedLines {
  char* At;
  char* End;
};

// The room a line takes in PackedLines while it is read: its length byte
// and the characters copied with it (see CopyPlainLine), whatever its
// length.
inline constexpr std::size_t PlainLineRoom = 1 + LongestPlainLine + 1;

// ReadPlainLines noting the characters `noted` and stopping as the one
// with `mark_starts` does, the lines kept in `room` from room.At on, which
// moves past them, the place of line i (its length byte) in places[i]. The
// room holds PlainLineRoom bytes for each of the `most` lines.
std::size_t ReadPlainLines(platform::TextFile& file, PackedLines& room, char** places,
                           unsigned char* notes, NotedCharacters noted, std::size_t most,
                           char mark, NotedCharacters mark_starts, bool& last_marked);

// The same without notes, stopping after any line that holds `mark`.
std::size_t ReadPlainLines(platform::TextFile& file, PackedLines& room, char** places,
                           std::size_t most, char mark, bool& last_marked);

// Reading the next line of `file` and FilterLine on it at once, in one look
// at its bytes, for the usual line: one that lies whole in the window, holds
// only the characters space to "~" (which FilterLine keeps as they are) and
// is at most LongestPlainLine characters long. Stores it in `line`, sets
// `holds_mark` when it holds the character `mark`, and returns true.
// Any other line is left to the general way: false, nothing read, and what
// `line` holds then is not kept.
inline bool ReadPlainLine(platform::TextFile& file, ShortText<100>& line, char mark,
                          bool& holds_mark) {
  return ReadPlainLines(file, &line, 1, mark, holds_mark) == 1;
}

// The same, noting the characters `noted` of the line in `note`.
inline bool ReadPlainLine(platform::TextFile& file, ShortText<100>& line, unsigned char& note,
                          NotedCharacters noted, char mark, bool& holds_mark) {
  return ReadPlainLines(file, &line, &note, noted, 1, mark, holds_mark) == 1;
}

}  // namespace recipelib

#endif  // RECIPELIB_LINE_FILTER_H_
