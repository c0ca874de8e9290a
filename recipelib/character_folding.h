// The characters of a source line and their ASCII spellings. A line is read
// as UTF-8 or as code page 437 (with Windows-1252 letters among ASCII
// letters) into decoded text, one byte per source character, so that column
// positions stay those of the source; folding then writes every character
// as the kept codes of a record (10, 13, 32 to 126 and the degree sign 248).
#ifndef RECIPELIB_CHARACTER_FOLDING_H_
#define RECIPELIB_CHARACTER_FOLDING_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recipelib/byte_blocks.h"
#include "recipelib/short_text.h"

namespace recipelib {

// Decoded text holds the kept codes as they are, and in the bytes 0x80 to
// 0xFF other than 0xF8 a stand-in code for each character that keeps its
// place until it is folded: an accented letter, a fraction, a sign with a
// longer spelling, or LeftOutCode for a character without any spelling.
inline constexpr char DegreeSign = '\xF8';
inline constexpr char LeftOutCode = '\x80';

// How a character of the folding table reaches decoded text.
enum class Decoding : char {
  Spelled,   // its spelling (one character or none) takes its place at once
  StandsIn,  // it keeps a stand-in code of its own until it is folded
};

// One row of the folding table: the characters First to Last (Unicode code
// points) are all written as Spelling.
struct FoldingRow {
  char32_t First = 0;
  char32_t Last = 0;
  std::string_view Spelling;
  Decoding Kind = Decoding::Spelled;
};

// Every character that has an ASCII spelling, in code point order. A
// spelling that begins with a digit (a fraction) gets a blank before it
// when a digit precedes it: "3½" is written "3 1/2".
extern const std::span<const FoldingRow> FoldingTable;

// The longest spelling, with the blank a fraction may get.
inline constexpr std::size_t LongestSpelling = 4;

// The characters of decoded text left out so far because they had no
// spelling, counted when the text is folded. Only this unit changes it.
extern std::int64_t LeftOutCharacters;

// The part of DecodeSourceLine for a line that is not plain ASCII, apart so
// that the plain copy stays small enough to be inlined into every reader.
std::size_t DecodeUnusualLine(std::string_view source, char* out, std::size_t capacity);

// Decodes the first `capacity` characters of the source line `source` (the
// raw bytes, up to LongestSourceCharacter bytes per character) into `out`
// and returns the number of bytes written, at most `capacity`; `out` may be
// `source` itself. The line is UTF-8 when it is valid UTF-8 and holds at
// least one multi-byte sequence (a byte-order mark at its start is
// skipped); otherwise it is code page 437, except that a byte that is a
// symbol or box piece in code page 437 and a Latin letter in Windows-1252
// is read as Windows-1252 when it stands alone right after an ASCII letter,
// in a word or at its end ("saut\xE9", "App\xE9tit"), and 0xB0 right after
// a digit is the Windows-1252 degree sign. Tab and the other blanks become
// one blank, dashes and box pieces "-", "|" or "+", quotes ' and ", every
// degree sign 248; the other control bytes go. Lines of plain ASCII are
// copied as they are looked at, sixteen bytes at a time.
inline std::size_t DecodeSourceLine(std::string_view source, char* out, std::size_t capacity) {
  const std::size_t plain = std::min(source.size(), capacity);
  if (CopyPlainText(source.data(), plain, out)) return plain;
  return DecodeUnusualLine(source, out, capacity);
}

// The number of lines DecodeSourceLine has decoded so far that hold a
// stand-in code. A reader compares it before and after a recipe to learn
// whether the recipe needs folding at all. Only this unit changes it.
extern std::int64_t StandInLines;

// The most bytes a source character takes (in UTF-8).
inline constexpr std::size_t LongestSourceCharacter = 4;

template <std::size_t N>
void DecodeSourceLine(std::string_view source, ShortText<N>& line) {
  line.SetLength(DecodeSourceLine(source, line.Data(), N));
}

// True when `decoded` holds a stand-in code, so that folding changes it.
bool NeedsFolding(std::string_view decoded);

// Writes `decoded` folded into `out`, at most `capacity` bytes (the rest is
// cut), and returns the number written. Adds the left-out characters it
// meets before the cut to LeftOutCharacters.
std::size_t FoldDecodedText(std::string_view decoded, char* out, std::size_t capacity);

// Folds `text` in place; a text that grows keeps its first N characters.
template <std::size_t N>
void FoldText(ShortText<N>& text) {
  if (!NeedsFolding(text.View())) return;
  char folded[N * LongestSpelling];
  const std::size_t length = FoldDecodedText(text.View(), folded, sizeof folded);
  text.Assign(std::string_view(folded, length));
}

// The UTF-8 form of `decoded` for the console: each character as itself, a
// left-out character as U+FFFD. `out` holds at least 3 bytes per character
// of `decoded`; returns the number of bytes written.
std::size_t DecodedToUtf8(std::string_view decoded, char* out);

}  // namespace recipelib

#endif  // RECIPELIB_CHARACTER_FOLDING_H_
