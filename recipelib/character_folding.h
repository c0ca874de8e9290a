// The characters of a source line and their ASCII spellings. A line is read
// as UTF-8, or in the single-byte encoding decided for its recipe (code page
// 437 with Windows-1252 letters among ASCII letters, Windows-1252 or Mac
// Roman), into decoded text, one byte per source character, so that column
// positions stay those of the source; folding then writes every character
// as the kept codes of a record (10, 13, 32 to 126 and the degree sign 248).
#ifndef RECIPELIB_CHARACTER_FOLDING_H_
#define RECIPELIB_CHARACTER_FOLDING_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/byte_blocks.h"
#include "recipelib/short_text.h"

namespace recipelib {

// Decoded text holds the kept codes as they are, and in the bytes 0x80 to
// 0xFF other than 0xF8 a stand-in code for each character that keeps its
// place until it is folded: an accented letter, a fraction, a sign with a
// longer spelling, or a left-out code for a character without any spelling.
// The codes after the stand-ins each stand for one character without a
// spelling met in the recipe in hand (see ForgetLeftOutCharacters), so that
// two such characters still differ and the console can show them;
// LeftOutCode stands for every one met after those codes are taken.
inline constexpr char DegreeSign = '\xF8';
inline constexpr char LeftOutCode = '\x80';

// The ways a source can be read: Auto decides per recipe (UTF-8 per line),
// the others read every line of the run one way (Latin-1 is read as
// Windows-1252).
enum class SourceEncoding : char { Auto, Cp437, Windows1252, MacRoman, Utf8 };

// The encoding the run reads its sources in, Auto unless the command line
// forces one (--encoding). Set before the sources are read.
extern SourceEncoding ForcedEncoding;

// How the lines of a recipe that are not UTF-8 are read. Mixed is code page
// 437 with the Windows-1252 letters that stand alone after an ASCII letter
// and the Windows-1252 degree sign after a digit; the others read every byte
// in one encoding.
enum class ByteReading : char { Mixed, Cp437, Windows1252, MacRoman };

// The evidence of a recipe's high bytes: for each of the readings Mixed,
// Windows-1252 and Mac Roman, the weight of the bytes that read in it as a
// character fitting where it stands (see AddLineEvidence).
struct ReadingEvidence {
  int Mixed = 0;
  int Windows1252 = 0;
  int MacRoman = 0;
};

// A line of the recipe in hand that was read as single bytes under Auto,
// kept as the source has it so that it can be read again once the recipe's
// reading is decided: its line number (the reader's) and its bytes.
struct KeptSourceLine {
  std::int64_t Number = 0;
  std::string Bytes;
};

// The reading of the recipe in hand: its evidence and its kept lines
// (Lines[0] to Lines[Count - 1]; the strings keep their room from recipe to
// recipe). Only this unit changes it.
struct RecipeSourceType {
  ReadingEvidence Evidence;
  std::vector<KeptSourceLine> Lines;
  std::size_t Count = 0;
};
extern RecipeSourceType RecipeSource;

// Starts the reading of a recipe: forgets the evidence and the kept lines.
inline void StartRecipeSource() {
  RecipeSource.Evidence = {};
  RecipeSource.Count = 0;
}

// Adds to `evidence` the weight of each byte of `line` (a line not read as
// UTF-8) from 0x80 on, in each reading, by the character it is there and by
// the bytes around it. 1: a small letter after an ASCII letter or starting a
// word before one; a capital after an ASCII capital or starting a word
// before a letter; an ellipsis after a letter or "." and not before a
// letter; a no-break space beside an ASCII character other than a blank.
// 2: an apostrophe after a letter; a closing quote (” ») after a letter or
// ".,!?" and not before a letter; an opening quote (‘ “ ‚ „ «) starting a
// word before a letter or digit; an en dash between blanks or digits, an em dash between blanks
// or small letters; a fraction after a digit or starting a word and not
// before a letter; a degree sign after a digit (or a blank after one); a
// registered, copyright or trademark sign after a letter and not before
// one; a multiplication sign between amounts; a bullet or middle dot
// starting a word or ending a line after a letter; a box piece beside
// another, or a straight one (─ │ ═ ║) with no letter or digit on either
// side. Anything else: 0. A
// word starts at the line's start, a blank or an ASCII punctuation mark.
void AddLineEvidence(std::string_view line, ReadingEvidence& evidence);

// The reading that `evidence` decides: Windows-1252 when it weighs more
// than code page 437 and at least as much as Mac Roman, Mac Roman when it
// weighs more than both others, and Mixed otherwise.
ByteReading DecidedReading(const ReadingEvidence& evidence);

// The character (Unicode code point) that `byte` is in `reading` (Mixed is
// code page 437 here); U+FFFD for a byte Windows-1252 leaves undefined.
char32_t ByteCharacter(ByteReading reading, unsigned char byte);

// The number of left-out characters that have codes of their own now.
// Only this unit changes it.
extern int LeftOutCodesTaken;

// The part of ForgetLeftOutCharacters for codes taken.
void ForgetTakenLeftOutCodes();

// Forgets the left-out characters met so far: their codes serve again. The
// readers that hold one recipe at a time call it before each.
inline void ForgetLeftOutCharacters() {
  if (LeftOutCodesTaken != 0) ForgetTakenLeftOutCodes();
}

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
std::size_t DecodeUnusualLine(std::string_view source, char* out, std::size_t capacity,
                              std::int64_t keep_as);

// Decodes the first `capacity` characters of the source line `source` (the
// raw bytes, up to LongestSourceCharacter bytes per character) into `out`
// and returns the number of bytes written, at most `capacity`; `out` may be
// `source` itself. Under Auto the line is UTF-8 when it is valid UTF-8 and
// holds at least one multi-byte sequence (a byte-order mark at its start is
// skipped); otherwise it is read Mixed (ByteReading): code page 437, except
// that a byte that is a symbol or box piece in code page 437 and a Latin
// letter in Windows-1252 is read as Windows-1252 when it stands alone right
// after an ASCII letter, in a word or at its end ("saut\xE9",
// "App\xE9tit"), unless it is a small letter ending a word of capitals that
// code page 437 spells, and 0xB0 right after a digit is the Windows-1252
// degree sign. With `keep_as` not 0 such
// a line is also kept in RecipeSource as line `keep_as` and its evidence
// added, so that ReadRecipeAgain can read it in the recipe's reading. A
// forced encoding reads every line in it (a byte that is no UTF-8 under
// Utf8 is a character without a spelling). Tab and the other blanks become
// one blank, dashes and box pieces "-", "|" or "+", quotes ' and ", every
// degree sign 248; the other control bytes go, and so do combining marks,
// which are part of their letter (an ASCII letter and its mark are the
// accented letter). Lines of plain ASCII are copied as they are looked at,
// sixteen bytes at a time.
inline std::size_t DecodeSourceLine(std::string_view source, char* out, std::size_t capacity,
                                    std::int64_t keep_as = 0) {
  const std::size_t plain = std::min(source.size(), capacity);
  if (CopyPlainText(source.data(), plain, out)) return plain;
  return DecodeUnusualLine(source, out, capacity, keep_as);
}

// The part of DecodeLineAlone for a line that is not plain ASCII.
std::size_t DecodeUnusualLineAlone(std::string_view source, char* out, std::size_t capacity);

// Decodes the first `capacity` bytes of `source`, a line not read as
// UTF-8, in `reading` into `out` (which may be `source`); returns the
// number of bytes written. Counts the line in StandInLines when it holds a
// stand-in code.
std::size_t DecodeSingleByteLine(std::string_view source, ByteReading reading, char* out,
                                 std::size_t capacity);

// The number of lines DecodeSourceLine has decoded so far that hold a
// stand-in code. A reader compares it before and after a recipe to learn
// whether the recipe needs folding at all. Only this unit changes it.
extern std::int64_t StandInLines;

// The most bytes a source character takes (in UTF-8).
inline constexpr std::size_t LongestSourceCharacter = 4;

template <std::size_t N>
void DecodeSourceLine(std::string_view source, ShortText<N>& line, std::int64_t keep_as = 0) {
  line.SetLength(DecodeSourceLine(source, line.Data(), N, keep_as));
}

// DecodeSourceLine for a line that is a recipe of its own: under Auto a
// line that is not UTF-8 is read in the reading its own evidence decides.
template <std::size_t N>
void DecodeLineAlone(std::string_view source, ShortText<N>& line) {
  const std::size_t plain = std::min(source.size(), N);
  if (CopyPlainText(source.data(), plain, line.Data())) {
    line.SetLength(plain);
    return;
  }
  line.SetLength(DecodeUnusualLineAlone(source, line.Data(), N));
}

// Decides the reading of the recipe in hand from RecipeSource's evidence
// and, when it is not Mixed, reads each kept line again in it, its first
// `Capacity` characters: `keep(number, text)` is given each line's number
// and new text. Returns true when it read lines again.
template <std::size_t Capacity, typename Keep>
bool ReadRecipeAgainInto(Keep keep) {
  if (RecipeSource.Count == 0) return false;  // every line plain, or UTF-8
  const ByteReading reading = DecidedReading(RecipeSource.Evidence);
  if (reading == ByteReading::Mixed) return false;
  for (std::size_t i = 0; i < RecipeSource.Count; ++i) {
    const KeptSourceLine& kept = RecipeSource.Lines[i];
    char chars[Capacity];
    const std::size_t length = DecodeSingleByteLine(kept.Bytes, reading, chars, Capacity);
    keep(kept.Number, std::string_view(chars, length));
  }
  return true;
}

// The same for a reader whose lines are a table numbered from 1: each kept
// line is read again into `lines[Number - 1]`.
template <typename Line>
bool ReadRecipeAgain(Line* lines) {
  return ReadRecipeAgainInto<Line::Capacity>([lines](std::int64_t number, std::string_view text) {
    lines[number - 1].Assign(text);
  });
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
// character under LeftOutCode as U+FFFD. `out` holds at least 4 bytes per
// character of `decoded`; returns the number of bytes written.
std::size_t DecodedToUtf8(std::string_view decoded, char* out);

}  // namespace recipelib

#endif  // RECIPELIB_CHARACTER_FOLDING_H_
