#include "recipelib/character_folding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "recipelib/byte_words.h"
#include "recipelib/platform/cp437.h"

namespace recipelib {

std::int64_t LeftOutCharacters = 0;
std::int64_t StandInLines = 0;
SourceEncoding ForcedEncoding = SourceEncoding::Auto;
RecipeSourceType RecipeSource;
int LeftOutCodesTaken = 0;

namespace {

using enum Decoding;

// The folding table. Letters with accents become their base letter and keep
// a stand-in code, so that the console can show them and a longer spelling
// cannot move a column; blanks, dashes, rule pieces, quotes and degree signs
// are spelled at once. Characters of no width (soft hyphen, zero-width
// spaces, the byte-order mark) are spelled as nothing.
constexpr FoldingRow FoldingRows[] = {
    {0x0009, 0x0009, " "},  // tab
    {0x00A0, 0x00A0, " "},  // no-break space
    {0x00A1, 0x00A1, "!"},
    {0x00A2, 0x00A2, "c", StandsIn},  // cent
    {0x00A3, 0x00A3, "L", StandsIn},  // pound
    {0x00A5, 0x00A5, "Y", StandsIn},  // yen
    {0x00A9, 0x00A9, "(c)", StandsIn},
    {0x00AA, 0x00AA, "a"},
    {0x00AB, 0x00AB, "<<", StandsIn},
    {0x00AD, 0x00AD, ""},  // soft hyphen
    {0x00AE, 0x00AE, "(R)", StandsIn},
    {0x00B0, 0x00B0, "\xF8"},  // degree
    {0x00B1, 0x00B1, "+/-", StandsIn},
    {0x00B2, 0x00B2, "2"},
    {0x00B3, 0x00B3, "3"},
    {0x00B4, 0x00B4, "'"},
    {0x00B5, 0x00B5, "u", StandsIn},  // micro
    {0x00B7, 0x00B7, "*"},
    {0x00B9, 0x00B9, "1"},
    {0x00BA, 0x00BA, "\xF8"},  // masculine ordinal, written for a degree
    {0x00BB, 0x00BB, ">>", StandsIn},
    {0x00BC, 0x00BC, "1/4", StandsIn},
    {0x00BD, 0x00BD, "1/2", StandsIn},
    {0x00BE, 0x00BE, "3/4", StandsIn},
    {0x00BF, 0x00BF, "?"},
    {0x00C0, 0x00C5, "A", StandsIn},
    {0x00C6, 0x00C6, "AE", StandsIn},
    {0x00C7, 0x00C7, "C", StandsIn},
    {0x00C8, 0x00CB, "E", StandsIn},
    {0x00CC, 0x00CF, "I", StandsIn},
    {0x00D0, 0x00D0, "D", StandsIn},
    {0x00D1, 0x00D1, "N", StandsIn},
    {0x00D2, 0x00D6, "O", StandsIn},
    {0x00D7, 0x00D7, "x", StandsIn},  // multiplication sign
    {0x00D8, 0x00D8, "O", StandsIn},
    {0x00D9, 0x00DC, "U", StandsIn},
    {0x00DD, 0x00DD, "Y", StandsIn},
    {0x00DE, 0x00DE, "Th", StandsIn},
    {0x00DF, 0x00DF, "ss", StandsIn},
    {0x00E0, 0x00E5, "a", StandsIn},
    {0x00E6, 0x00E6, "ae", StandsIn},
    {0x00E7, 0x00E7, "c", StandsIn},
    {0x00E8, 0x00EB, "e", StandsIn},
    {0x00EC, 0x00EF, "i", StandsIn},
    {0x00F0, 0x00F0, "d", StandsIn},
    {0x00F1, 0x00F1, "n", StandsIn},
    {0x00F2, 0x00F6, "o", StandsIn},
    {0x00F7, 0x00F7, "/"},  // division sign
    {0x00F8, 0x00F8, "o", StandsIn},
    {0x00F9, 0x00FC, "u", StandsIn},
    {0x00FD, 0x00FD, "y", StandsIn},
    {0x00FE, 0x00FE, "th", StandsIn},
    {0x00FF, 0x00FF, "y", StandsIn},
    {0x0131, 0x0131, "i"},  // dotless i
    {0x0152, 0x0152, "OE", StandsIn},
    {0x0153, 0x0153, "oe", StandsIn},
    {0x0160, 0x0160, "S", StandsIn},
    {0x0161, 0x0161, "s", StandsIn},
    {0x0178, 0x0178, "Y", StandsIn},
    {0x017D, 0x017D, "Z", StandsIn},
    {0x017E, 0x017E, "z", StandsIn},
    {0x0192, 0x0192, "f", StandsIn},
    {0x02C6, 0x02C6, "^"},
    {0x2000, 0x200A, " "},  // the spaces of typesetting
    {0x200B, 0x200D, ""},   // zero-width space and joiners
    {0x2010, 0x2015, "-"},  // hyphens, figure, en and em dashes, bar
    {0x2018, 0x201B, "'"},
    {0x201C, 0x201F, "\""},
    {0x2022, 0x2022, "*"},  // bullet
    {0x2026, 0x2026, "...", StandsIn},
    {0x202F, 0x202F, " "},
    {0x2032, 0x2032, "'"},
    {0x2033, 0x2033, "\""},
    {0x2039, 0x2039, "<"},
    {0x203A, 0x203A, ">"},
    {0x2044, 0x2044, "/"},  // fraction slash
    {0x205F, 0x205F, " "},
    {0x2060, 0x2060, ""},
    {0x207F, 0x207F, "n"},
    {0x20A7, 0x20A7, "Pts", StandsIn},
    {0x20AC, 0x20AC, "EUR", StandsIn},
    {0x2122, 0x2122, "(TM)", StandsIn},
    {0x2153, 0x2153, "1/3", StandsIn},
    {0x2154, 0x2154, "2/3", StandsIn},
    {0x2155, 0x2155, "1/5", StandsIn},
    {0x2156, 0x2156, "2/5", StandsIn},
    {0x2157, 0x2157, "3/5", StandsIn},
    {0x2158, 0x2158, "4/5", StandsIn},
    {0x2159, 0x2159, "1/6", StandsIn},
    {0x215A, 0x215A, "5/6", StandsIn},
    {0x215B, 0x215B, "1/8", StandsIn},
    {0x215C, 0x215C, "3/8", StandsIn},
    {0x215D, 0x215D, "5/8", StandsIn},
    {0x215E, 0x215E, "7/8", StandsIn},
    {0x2212, 0x2212, "-"},  // minus sign
    {0x2219, 0x2219, "*"},  // bullet operator
    {0x2264, 0x2264, "<=", StandsIn},
    {0x2265, 0x2265, ">=", StandsIn},
    // Box drawing: lines across "-", lines down "|", corners, tees and
    // crossings "+".
    {0x2500, 0x2501, "-"},
    {0x2502, 0x2503, "|"},
    {0x2504, 0x2505, "-"},
    {0x2506, 0x2507, "|"},
    {0x2508, 0x2509, "-"},
    {0x250A, 0x250B, "|"},
    {0x250C, 0x254B, "+"},
    {0x254C, 0x254D, "-"},
    {0x254E, 0x254F, "|"},
    {0x2550, 0x2550, "-"},
    {0x2551, 0x2551, "|"},
    {0x2552, 0x2570, "+"},
    {0x2574, 0x2574, "-"},
    {0x2575, 0x2575, "|"},
    {0x2576, 0x2576, "-"},
    {0x2577, 0x2577, "|"},
    {0x2578, 0x2578, "-"},
    {0x2579, 0x2579, "|"},
    {0x257A, 0x257A, "-"},
    {0x257B, 0x257B, "|"},
    {0x257C, 0x257C, "-"},
    {0x257D, 0x257D, "|"},
    {0x257E, 0x257E, "-"},
    {0x257F, 0x257F, "|"},
    {0x25A0, 0x25A0, "*"},  // black square, a bullet
    {0x3000, 0x3000, " "},  // ideographic space
    {0xFB01, 0xFB01, "fi", StandsIn},
    {0xFB02, 0xFB02, "fl", StandsIn},
    {0xFEFF, 0xFEFF, ""},  // byte-order mark, zero-width no-break space
};

constexpr bool RowsInOrder() {
  char32_t next = 0;
  for (const FoldingRow& row : FoldingRows) {
    if (row.First < next || row.Last < row.First) return false;
    if (row.Kind == Spelled && row.Spelling.size() > 1) return false;
    // A spelling that begins with a digit may get a blank before it.
    const bool digit =
        !row.Spelling.empty() && row.Spelling.front() >= '0' && row.Spelling.front() <= '9';
    if (row.Spelling.size() + (digit ? 1 : 0) > LongestSpelling) return false;
    next = row.Last + 1;
  }
  return true;
}
static_assert(RowsInOrder(),
              "rows in code point order, spelled at once in one character, none too long");

// The stand-in codes: 0x80 (left out), then 0x81 on for the StandsIn
// characters in table order, passing over the degree sign 0xF8.
struct StandIns {
  std::array<char32_t, 256> Character{};  // by code; 0 where the code is unused
  std::array<std::string_view, 256> Spelling{};
  std::array<std::uint8_t, std::size(FoldingRows)> FirstCode{};  // of each StandsIn row
  int Used = 0;
  bool RowAcrossDegreeSign = false;  // a row's codes would not follow each other
};

constexpr StandIns BuildStandIns() {
  StandIns s;
  s.Character[0x80] = 0xFFFD;
  int code = 0x81;
  for (std::size_t r = 0; r < std::size(FoldingRows); ++r) {
    const FoldingRow& row = FoldingRows[r];
    if (row.Kind != StandsIn) continue;
    for (char32_t c = row.First; c <= row.Last; ++c) {
      if (code == 0xF8) {
        s.RowAcrossDegreeSign |= c != row.First;
        ++code;
      }
      if (c == row.First) s.FirstCode[r] = static_cast<std::uint8_t>(code);
      if (code > 0xFF) return s;
      s.Character[static_cast<std::size_t>(code)] = c;
      s.Spelling[static_cast<std::size_t>(code)] = row.Spelling;
      ++code;
    }
  }
  s.Used = code;
  return s;
}

constexpr StandIns StandInCodes = BuildStandIns();
static_assert(StandInCodes.Used > 0 && StandInCodes.Used <= 0xF0,
              "at most 111 stand-in codes, so that some codes are left for left-out characters");
static_assert(!StandInCodes.RowAcrossDegreeSign, "split the row whose codes pass over 0xF8");

// What one source character becomes in decoded text besides a byte:
// nothing at all, or LeftOutCode for a character without a spelling.
constexpr std::int16_t Nothing = -1;
constexpr std::int16_t NoSpelling = -2;

// The decoded form of `c`: its byte (itself, its spelling or its stand-in
// code), Nothing or NoSpelling.
constexpr std::int16_t DecodedCharacter(char32_t c) {
  if (c == 10 || c == 13 || (c >= 32 && c <= 126)) return static_cast<std::int16_t>(c);
  if (c < 32 && c != 9) return Nothing;  // control bytes go
  if (c == 127) return Nothing;
  std::size_t low = 0;
  std::size_t high = std::size(FoldingRows);
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    const FoldingRow& row = FoldingRows[middle];
    if (c < row.First) {
      high = middle;
    } else if (c > row.Last) {
      low = middle + 1;
    } else if (row.Kind == StandsIn) {
      return static_cast<std::int16_t>(StandInCodes.FirstCode[middle] + (c - row.First));
    } else {
      if (row.Spelling.empty()) return Nothing;
      return static_cast<std::int16_t>(static_cast<unsigned char>(row.Spelling.front()));
    }
  }
  return NoSpelling;
}

// The bytes of code page 437, Windows-1252 and Mac Roman as characters.
constexpr char32_t Cp437Character(unsigned char b) {
  return b < 0x80 ? b : platform::Cp437HighCharacters[b - 0x80];
}

// Windows-1252 0x80 to 0x9F (0 where it has no character); from 0xA0 on it
// is Latin-1.
constexpr std::array<char32_t, 32> Windows1252Controls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char32_t Windows1252Character(unsigned char b) {
  if (b < 0x80 || b >= 0xA0) return b;
  const char32_t c = Windows1252Controls[b - 0x80];
  return c != 0 ? c : 0xFFFD;
}

// Mac Roman 0x80 to 0xFF.
constexpr std::array<char32_t, 128> MacRomanHighCharacters = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
    0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
    0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
    0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
    0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
    0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
    0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
    0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
    0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
    0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
    0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

constexpr char32_t MacRomanCharacter(unsigned char b) {
  return b < 0x80 ? b : MacRomanHighCharacters[b - 0x80];
}

// Bytes that are symbols or box pieces in code page 437 and Latin letters in
// Windows-1252: œ ž, À to Ö, Ø to à, â to ö and ù to þ. Code page 437 reads
// 0xE1 as "ß" (a letter), and 0xF8 is the degree sign a record keeps.
constexpr bool ReadsAsWindowsLetter(unsigned char b) {
  return b == 0x9C || b == 0x9E || (b >= 0xC0 && b <= 0xE0 && b != 0xD7) ||
         (b >= 0xE2 && b <= 0xF6) || (b >= 0xF9 && b <= 0xFE);
}

// The degree sign of Windows-1252 and Latin-1, light shade in code page 437.
constexpr unsigned char LatinDegreeSign = 0xB0;

// What a character says of the encoding it is read in, by where it stands
// (see AddLineEvidence).
enum class Sign : char {
  Other, Small, Capital, Apostrophe, Closing, Opening, EnDash, EmDash, Fraction, Degree, Mark,
  Ellipsis, Times, Bullet, Space, Box,
};

constexpr Sign SignOf(char32_t c) {
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x0152 || c == 0x0160 || c == 0x0178 ||
      c == 0x017D) {
    return Sign::Capital;
  }
  if ((c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0x0153 || c == 0x0161 || c == 0x017E ||
      c == 0x0131) {
    return Sign::Small;
  }
  switch (c) {
    case 0x2019: return Sign::Apostrophe;
    case 0x201D: case 0x00BB: return Sign::Closing;
    case 0x00A0: return Sign::Space;
    case 0x2018: case 0x201C: case 0x201A: case 0x201E: case 0x00AB: return Sign::Opening;
    case 0x2013: return Sign::EnDash;
    case 0x2014: return Sign::EmDash;
    case 0x00BC: case 0x00BD: case 0x00BE: return Sign::Fraction;
    case 0x00B0: case 0x00BA: return Sign::Degree;
    case 0x00A9: case 0x00AE: case 0x2122: return Sign::Mark;
    case 0x2026: return Sign::Ellipsis;
    case 0x00D7: return Sign::Times;
    case 0x2022: case 0x00B7: case 0x2219: return Sign::Bullet;
    default: break;
  }
  if (c >= 0x2500 && c <= 0x259F) return Sign::Box;
  return Sign::Other;
}

struct ByteTables {
  std::array<char32_t, 256> Character{};
  std::array<std::int16_t, 256> Decoded{};
  std::array<Sign, 256> Signs{};
};

template <typename Reading>
constexpr ByteTables BuildByteTables(Reading character_of) {
  ByteTables t;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    t.Character[byte] = character_of(byte);
    t.Decoded[byte] = DecodedCharacter(t.Character[byte]);
    t.Signs[byte] = b < 0x80 ? Sign::Other : SignOf(t.Character[byte]);
  }
  return t;
}

constexpr ByteTables Cp437Bytes = BuildByteTables(Cp437Character);
constexpr ByteTables Windows1252Bytes = BuildByteTables(Windows1252Character);
constexpr ByteTables MacRomanBytes = BuildByteTables(MacRomanCharacter);

const ByteTables& BytesOf(ByteReading reading) {
  switch (reading) {
    case ByteReading::Windows1252: return Windows1252Bytes;
    case ByteReading::MacRoman: return MacRomanBytes;
    default: return Cp437Bytes;
  }
}

// The left-out characters of the recipe in hand, by their codes from
// FirstLeftOutCode on (0 where a code is free).
constexpr int FirstLeftOutCode = StandInCodes.Used;
static_assert(0xFF - FirstLeftOutCode + (FirstLeftOutCode <= 0xF8 ? 0 : 1) == 23,
              "README says how many different left-out characters a recipe keeps apart");
std::array<char32_t, 256> left_out_characters{};
int next_left_out_code = FirstLeftOutCode;

constexpr bool IsLeftOut(unsigned char c) {
  return c == 0x80 || (c >= FirstLeftOutCode && c != 0xF8);
}

// The code of `c`, a character without a spelling: its own while codes are
// free, LeftOutCode after.
char LeftOutCodeOf(char32_t c) {
  for (int code = FirstLeftOutCode; code < next_left_out_code; ++code) {
    if (left_out_characters[static_cast<std::size_t>(code)] == c) return static_cast<char>(code);
  }
  if (next_left_out_code == 0xF8) ++next_left_out_code;
  if (next_left_out_code > 0xFF) return LeftOutCode;
  left_out_characters[static_cast<std::size_t>(next_left_out_code)] = c;
  ++LeftOutCodesTaken;
  return static_cast<char>(next_left_out_code++);
}

constexpr bool IsAsciiLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

constexpr bool IsAsciiCapital(unsigned char b) { return b >= 'A' && b <= 'Z'; }

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 sequence that starts at `at`, 0 when none does
// (a stray continuation byte, an overlong form, a surrogate, a code point
// past U+10FFFF, or a sequence cut short).
std::size_t SequenceLength(std::string_view s, std::size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(s[at + i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

char32_t CodePoint(std::string_view s, std::size_t at, std::size_t length) {
  const auto b = static_cast<unsigned char>(s[at]);
  if (length == 1) return b;
  char32_t c = b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  }
  return c;
}

// The combining marks of accents: part of the letter before them.
constexpr bool IsCombiningMark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

// The combining marks that make the Latin-1 letters, and the letters:
// Composed[mark][letter - 'A'] is the letter with its mark (0 for none).
struct Composition {
  char32_t Mark;
  std::string_view Letters;  // the ASCII letters that take it
  std::string_view Composed; // the Latin-1 letters they make, one byte each
};

constexpr Composition Compositions[] = {
    {0x0300, "AEIOUaeiou", "\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9"},
    {0x0301, "AEIOUYaeiouy", "\xC1\xC9\xCD\xD3\xDA\xDD\xE1\xE9\xED\xF3\xFA\xFD"},
    {0x0302, "AEIOUaeiou", "\xC2\xCA\xCE\xD4\xDB\xE2\xEA\xEE\xF4\xFB"},
    {0x0303, "ANOano", "\xC3\xD1\xD5\xE3\xF1\xF5"},
    {0x0308, "AEIOUaeiouy", "\xC4\xCB\xCF\xD6\xDC\xE4\xEB\xEF\xF6\xFC\xFF"},
    {0x030A, "Aa", "\xC5\xE5"},
    {0x0327, "Cc", "\xC7\xE7"},
};

// The decoded form of the ASCII letter `letter` with the combining mark
// `mark`, or `letter` itself when they make no letter of the table.
char ComposedLetter(char letter, char32_t mark) {
  for (const Composition& composition : Compositions) {
    if (composition.Mark != mark) continue;
    const std::size_t at = composition.Letters.find(letter);
    if (at == std::string_view::npos) return letter;
    const auto c = static_cast<unsigned char>(composition.Composed[at]);
    return static_cast<char>(DecodedCharacter(c));
  }
  return letter;
}

// The number of bytes that the first `capacity` characters of `source`
// take when it is UTF-8 with at least one multi-byte sequence among them;
// 0 when they are not. A combining mark is part of the character before it.
// With `lenient`, a byte that starts no sequence is one character and the
// extent is that of the characters whatever they are.
std::size_t Utf8Extent(std::string_view source, std::size_t capacity, bool lenient) {
  std::size_t at = 0;
  bool multi_byte = false;
  std::size_t characters = 0;
  while (at < source.size()) {
    std::size_t length = SequenceLength(source, at);
    if (length == 0) {
      if (!lenient) return 0;
      length = 1;
    } else if (length > 1 && characters > 0 &&
               IsCombiningMark(CodePoint(source, at, length))) {
      multi_byte = true;
      at += length;
      continue;
    }
    if (characters == capacity) break;
    ++characters;
    multi_byte |= length > 1;
    at += length;
  }
  return multi_byte || lenient ? at : 0;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::size_t DecodeUtf8(std::string_view source, char* out) {
  std::size_t kept = 0;
  std::size_t at = source.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  while (at < source.size()) {
    std::size_t length = SequenceLength(source, at);
    if (length == 0) {
      // Only a forced reading gets here: the byte is no character of UTF-8.
      ++at;
      out[kept++] = LeftOutCode;
      continue;
    }
    const char32_t c = CodePoint(source, at, length);
    at += length;
    if (IsCombiningMark(c)) {
      if (kept > 0) out[kept - 1] = ComposedLetter(out[kept - 1], c);
      continue;
    }
    const std::int16_t decoded = DecodedCharacter(c);
    if (decoded == Nothing) continue;
    out[kept++] = decoded == NoSpelling ? LeftOutCodeOf(c) : static_cast<char>(decoded);
  }
  return kept;
}

// True when the byte after a letter of Windows-1252 ends the word there or
// goes on with it: the end of the line, an ASCII letter, a blank or a
// punctuation mark. A digit or another byte from 0x80 on keeps the byte a
// code page 437 one: "pan\xC4\xC4milk" holds a dash, "chilled\xC4\xC45" too.
constexpr bool EndsOrGoesOnWithWord(std::string_view source, std::size_t next) {
  if (next == source.size()) return true;
  const auto c = static_cast<unsigned char>(source[next]);
  return c < 0x80 && !IsDigit(c);
}

// The decoded form of a byte read in `bytes` that has no spelling, or of
// any other byte.
inline char DecodedByte(const ByteTables& bytes, unsigned char b, std::int16_t decoded) {
  return decoded == NoSpelling ? LeftOutCodeOf(bytes.Character[b]) : static_cast<char>(decoded);
}

// True when Mixed reads the byte `b` at `at` in `source`, after the bytes
// `previous` and `before_previous` (0 at the line's start), as the letter
// of Windows-1252: it stands alone after an ASCII letter, and it is not a
// small letter that ends a word of capitals where code page 437 spells the
// byte ("RICE PUDDING\xFA" ends in a middle dot, while "CANAP\xE9 " ends in
// an e with acute, which code page 437 cannot spell).
inline bool MixedTakesWindowsLetter(std::string_view source, std::size_t at, unsigned char b,
                                    unsigned char previous, unsigned char before_previous) {
  if (!ReadsAsWindowsLetter(b) || !IsAsciiLetter(previous) ||
      !EndsOrGoesOnWithWord(source, at + 1)) {
    return false;
  }
  const bool ends_word = at + 1 == source.size() ||
                         !IsAsciiLetter(static_cast<unsigned char>(source[at + 1]));
  return !(Windows1252Bytes.Signs[b] == Sign::Small && ends_word && IsAsciiCapital(previous) &&
           IsAsciiCapital(before_previous) && Cp437Bytes.Decoded[b] != NoSpelling);
}

std::size_t DecodeMixed(std::string_view source, char* out) {
  std::size_t kept = 0;
  // The two bytes before the one in hand as the source has them: `out` may
  // be `source`, and what stands there may have been rewritten.
  unsigned char previous = 0;
  unsigned char before_previous = 0;
  for (std::size_t at = 0; at < source.size(); ++at) {
    const auto b = static_cast<unsigned char>(source[at]);
    const ByteTables* bytes = &Cp437Bytes;
    std::int16_t decoded = Cp437Bytes.Decoded[b];
    if (MixedTakesWindowsLetter(source, at, b, previous, before_previous)) {
      bytes = &Windows1252Bytes;
      decoded = Windows1252Bytes.Decoded[b];
    } else if (b == LatinDegreeSign && IsDigit(previous)) {
      decoded = static_cast<unsigned char>(DegreeSign);
    }
    before_previous = previous;
    previous = b;
    if (decoded == Nothing) continue;
    out[kept++] = DecodedByte(*bytes, b, decoded);
  }
  return kept;
}

std::size_t DecodeOneEncoding(std::string_view source, const ByteTables& bytes, char* out) {
  std::size_t kept = 0;
  for (const char ch : source) {
    const auto b = static_cast<unsigned char>(ch);
    const std::int16_t decoded = bytes.Decoded[b];
    if (decoded == Nothing) continue;
    out[kept++] = DecodedByte(bytes, b, decoded);
  }
  return kept;
}

// The bytes around a high byte as AddLineEvidence looks at them: 0 for the
// edge of the line.
struct Surroundings {
  unsigned char BeforePrevious = 0;
  unsigned char Previous = 0;
  unsigned char Next = 0;
};

// A place where a word may start: the start of the line, a blank, or an
// ASCII punctuation mark.
constexpr bool StartsWord(unsigned char b) {
  return b == 0 || (b < 0x80 && !IsAsciiLetter(b) && !IsDigit(b));
}

// The weight of the byte at `at` in `bytes`: 2 for a sign in its place, 1
// for a letter in its place, 0 otherwise.
int Weight(const ByteTables& bytes, std::string_view line, std::size_t at, Surroundings around) {
  const unsigned char p = around.Previous;
  const unsigned char n = around.Next;
  switch (bytes.Signs[static_cast<unsigned char>(line[at])]) {
    case Sign::Small:
      return IsAsciiLetter(p) || (StartsWord(p) && IsAsciiLetter(n)) ? 1 : 0;
    case Sign::Capital:
      return IsAsciiCapital(p) || (StartsWord(p) && IsAsciiLetter(n)) ? 1 : 0;
    case Sign::Apostrophe:
      return IsAsciiLetter(p) ? 2 : 0;
    case Sign::Closing:
      return (IsAsciiLetter(p) || p == '.' || p == ',' || p == '!' || p == '?') &&
                     !IsAsciiLetter(n)
                 ? 2
                 : 0;
    case Sign::Opening:
      return StartsWord(p) && (IsAsciiLetter(n) || IsDigit(n)) ? 2 : 0;
    case Sign::EnDash: {
      const auto fits = [](unsigned char c) { return c == ' ' || IsDigit(c); };
      return fits(p) && fits(n) ? 2 : 0;
    }
    case Sign::EmDash: {
      const auto fits = [](unsigned char c) { return c == ' ' || (c >= 'a' && c <= 'z'); };
      return fits(p) && fits(n) ? 2 : 0;
    }
    case Sign::Fraction:
      return (IsDigit(p) || StartsWord(p)) && !IsAsciiLetter(n) ? 2 : 0;
    case Sign::Degree:
      return IsDigit(p) || (p == ' ' && IsDigit(around.BeforePrevious)) ? 2 : 0;
    case Sign::Mark:
      return IsAsciiLetter(p) && !IsAsciiLetter(n) ? 2 : 0;
    case Sign::Ellipsis:
      return (IsAsciiLetter(p) || p == '.') && !IsAsciiLetter(n) ? 1 : 0;
    case Sign::Times:
      return (IsDigit(p) || (p == ' ' && IsDigit(around.BeforePrevious))) &&
                     (IsDigit(n) || n == ' ')
                 ? 2
                 : 0;
    case Sign::Bullet:
      return (p < 0x80 && StartsWord(p)) || (IsAsciiLetter(p) && n == 0) ? 2 : 0;
    case Sign::Space:
      return (p != 0 && p < 0x80 && p != ' ') || (n != 0 && n < 0x80 && n != ' ') ? 1 : 0;
    case Sign::Box: {
      const bool run = (at > 0 && bytes.Signs[static_cast<unsigned char>(line[at - 1])] == Sign::Box) ||
                       (at + 1 < line.size() &&
                        bytes.Signs[static_cast<unsigned char>(line[at + 1])] == Sign::Box);
      const auto apart = [](unsigned char c) { return c < 0x80 && StartsWord(c); };
      // Alone, only a straight line stands for itself: a corner, tee or
      // block needs pieces beside it.
      const char32_t c = bytes.Character[static_cast<unsigned char>(line[at])];
      const bool straight = c == 0x2500 || c == 0x2502 || c == 0x2550 || c == 0x2551;
      return run || (straight && apart(p) && apart(n)) ? 2 : 0;
    }
    case Sign::Other:
      break;
  }
  return 0;
}

constexpr bool IsStandIn(unsigned char c) { return c >= 0x80 && c != 0xF8; }

void AppendUtf8(char32_t c, char* out, std::size_t& length) {
  if (c < 0x80) {
    out[length++] = static_cast<char>(c);
  } else if (c < 0x800) {
    out[length++] = static_cast<char>(0xC0 | (c >> 6));
    out[length++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out[length++] = static_cast<char>(0xE0 | (c >> 12));
    out[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[length++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out[length++] = static_cast<char>(0xF0 | (c >> 18));
    out[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[length++] = static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

const std::span<const FoldingRow> FoldingTable(FoldingRows);

char32_t ByteCharacter(ByteReading reading, unsigned char byte) {
  return BytesOf(reading).Character[byte];
}

void ForgetTakenLeftOutCodes() {
  for (int code = FirstLeftOutCode; code < next_left_out_code; ++code) {
    left_out_characters[static_cast<std::size_t>(code)] = 0;
  }
  next_left_out_code = FirstLeftOutCode;
  LeftOutCodesTaken = 0;
}

void AddLineEvidence(std::string_view line, ReadingEvidence& evidence) {
  const auto byte_at = [line](std::size_t i) {
    return i < line.size() ? static_cast<unsigned char>(line[i]) : static_cast<unsigned char>(0);
  };
  for (std::size_t at = 0; at < line.size(); ++at) {
    const unsigned char b = byte_at(at);
    if (b < 0x80) continue;
    const Surroundings around = {
        .BeforePrevious = at > 1 ? byte_at(at - 2) : static_cast<unsigned char>(0),
        .Previous = at > 0 ? byte_at(at - 1) : static_cast<unsigned char>(0),
        .Next = byte_at(at + 1),
    };
    const bool windows_letter =
        MixedTakesWindowsLetter(line, at, b, around.Previous, around.BeforePrevious);
    if (b == LatinDegreeSign && !windows_letter && IsDigit(around.Previous)) {
      evidence.Mixed += Weight(Windows1252Bytes, line, at, around);
    } else {
      evidence.Mixed += Weight(windows_letter ? Windows1252Bytes : Cp437Bytes, line, at, around);
    }
    evidence.Windows1252 += Weight(Windows1252Bytes, line, at, around);
    evidence.MacRoman += Weight(MacRomanBytes, line, at, around);
  }
}

ByteReading DecidedReading(const ReadingEvidence& evidence) {
  if (evidence.Windows1252 > evidence.Mixed && evidence.Windows1252 >= evidence.MacRoman) {
    return ByteReading::Windows1252;
  }
  if (evidence.MacRoman > evidence.Mixed && evidence.MacRoman > evidence.Windows1252) {
    return ByteReading::MacRoman;
  }
  return ByteReading::Mixed;
}

std::size_t DecodeSingleByteLine(std::string_view source, ByteReading reading, char* out,
                                 std::size_t capacity) {
  const std::string_view kept = source.substr(0, std::min(source.size(), capacity));
  const std::size_t length = reading == ByteReading::Mixed
                                 ? DecodeMixed(kept, out)
                                 : DecodeOneEncoding(kept, BytesOf(reading), out);
  if (NeedsFolding(std::string_view(out, length))) ++StandInLines;
  return length;
}

std::size_t DecodeUnusualLine(std::string_view source, char* out, std::size_t capacity,
                              std::int64_t keep_as) {
  // Decoding never writes more bytes than it has read, so `out` may be
  // `source`; what the plain copy left there are the source's own bytes.
  const std::size_t mark = source.starts_with(ByteOrderMark) ? 1 : 0;
  ByteReading reading = ByteReading::Mixed;
  switch (ForcedEncoding) {
    case SourceEncoding::Auto: {
      const std::size_t extent = Utf8Extent(source, capacity + mark, false);
      if (extent != 0) break;
      if (keep_as != 0) {
        const std::string_view kept = source.substr(0, std::min(source.size(), capacity));
        AddLineEvidence(kept, RecipeSource.Evidence);
        if (RecipeSource.Count == RecipeSource.Lines.size()) RecipeSource.Lines.emplace_back();
        KeptSourceLine& line = RecipeSource.Lines[RecipeSource.Count++];
        line.Number = keep_as;
        line.Bytes.assign(kept);
      }
      return DecodeSingleByteLine(source, ByteReading::Mixed, out, capacity);
    }
    case SourceEncoding::Utf8:
      break;
    case SourceEncoding::Cp437:
      reading = ByteReading::Cp437;
      return DecodeSingleByteLine(source, reading, out, capacity);
    case SourceEncoding::Windows1252:
      reading = ByteReading::Windows1252;
      return DecodeSingleByteLine(source, reading, out, capacity);
    case SourceEncoding::MacRoman:
      reading = ByteReading::MacRoman;
      return DecodeSingleByteLine(source, reading, out, capacity);
  }
  const std::size_t extent =
      Utf8Extent(source, capacity + mark, ForcedEncoding == SourceEncoding::Utf8);
  const std::size_t length = DecodeUtf8(source.substr(0, extent), out);
  if (NeedsFolding(std::string_view(out, length))) ++StandInLines;
  return length;
}

std::size_t DecodeUnusualLineAlone(std::string_view source, char* out, std::size_t capacity) {
  if (ForcedEncoding != SourceEncoding::Auto ||
      Utf8Extent(source, capacity + (source.starts_with(ByteOrderMark) ? 1 : 0), false) != 0) {
    return DecodeUnusualLine(source, out, capacity, 0);
  }
  ReadingEvidence evidence;
  AddLineEvidence(source.substr(0, std::min(source.size(), capacity)), evidence);
  return DecodeSingleByteLine(source, DecidedReading(evidence), out, capacity);
}

bool NeedsFolding(std::string_view decoded) {
  const char* chars = decoded.data();
  const std::size_t length = decoded.size();
  if (length < 8) {
    for (std::size_t i = 0; i < length; ++i) {
      if (IsStandIn(static_cast<unsigned char>(chars[i]))) return true;
    }
    return false;
  }
  // Eight at a time, the last eight overlapping the ones before.
  const auto holds_stand_in = [](std::uint64_t word) {
    return (word & HighBits & ~BytesEqual(word, DegreeSign)) != 0;
  };
  for (std::size_t i = 0; i + 8 < length; i += 8) {
    if (holds_stand_in(LoadWord(chars + i))) return true;
  }
  return holds_stand_in(LoadWord(chars + length - 8));
}

std::size_t FoldDecodedText(std::string_view decoded, char* out, std::size_t capacity) {
  std::size_t length = 0;
  for (const char ch : decoded) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsStandIn(c)) {
      if (length == capacity) break;
      out[length++] = ch;
      continue;
    }
    if (IsLeftOut(c)) {
      ++LeftOutCharacters;
      continue;
    }
    const std::string_view spelling = StandInCodes.Spelling[c];
    if (spelling.empty()) continue;  // a code no character has
    const bool blank = IsDigit(static_cast<unsigned char>(spelling.front())) && length > 0 &&
                       IsDigit(static_cast<unsigned char>(out[length - 1]));
    if (length + blank + spelling.size() > capacity) {
      // What fits of the spelling is kept, as of any text cut to a width.
      if (blank && length < capacity) out[length++] = ' ';
      const std::size_t room = capacity - length;
      std::memcpy(out + length, spelling.data(), std::min(room, spelling.size()));
      length += std::min(room, spelling.size());
      break;
    }
    if (blank) out[length++] = ' ';
    std::memcpy(out + length, spelling.data(), spelling.size());
    length += spelling.size();
  }
  return length;
}

std::size_t DecodedToUtf8(std::string_view decoded, char* out) {
  std::size_t length = 0;
  for (const char ch : decoded) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out[length++] = ch;
    } else if (c == 0xF8) {
      AppendUtf8(0x00B0, out, length);
    } else {
      char32_t character = StandInCodes.Character[c];
      if (character == 0) character = left_out_characters[c];
      AppendUtf8(character != 0 ? character : 0xFFFD, out, length);
    }
  }
  return length;
}

}  // namespace recipelib
