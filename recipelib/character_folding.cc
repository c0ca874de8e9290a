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
    {0xFEFF, 0xFEFF, ""},   // byte-order mark, zero-width no-break space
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
static_assert(StandInCodes.Used > 0 && StandInCodes.Used <= 0x100, "at most 127 stand-in codes");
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

// The bytes of code page 437 and of Windows-1252 as decoded characters.
constexpr char32_t Cp437Character(unsigned char b) {
  return b < 0x80 ? b : platform::Cp437HighCharacters[b - 0x80];
}

// Only the bytes that can be read as Windows-1252 matter (see
// ReadsAsWindowsLetter): from 0xA0 on it agrees with Latin-1.
constexpr char32_t Windows1252Character(unsigned char b) {
  if (b == 0x9C) return 0x0153;
  if (b == 0x9E) return 0x017E;
  return b;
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

struct ByteTables {
  std::array<std::int16_t, 256> Cp437{};
  std::array<std::int16_t, 256> Windows1252{};
};

constexpr ByteTables BuildByteTables() {
  ByteTables t;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    t.Cp437[byte] = DecodedCharacter(Cp437Character(byte));
    t.Windows1252[byte] = DecodedCharacter(Windows1252Character(byte));
  }
  return t;
}

constexpr ByteTables ByteDecoding = BuildByteTables();

constexpr bool IsAsciiLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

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

// The number of bytes that the first `capacity` characters of `source`
// take when it is UTF-8 with at least one multi-byte sequence among them;
// 0 when they are not.
std::size_t Utf8Extent(std::string_view source, std::size_t capacity) {
  std::size_t at = 0;
  bool multi_byte = false;
  for (std::size_t characters = 0; at < source.size() && characters < capacity; ++characters) {
    const std::size_t length = SequenceLength(source, at);
    if (length == 0) return 0;
    multi_byte |= length > 1;
    at += length;
  }
  return multi_byte ? at : 0;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::size_t DecodeUtf8(std::string_view source, char* out) {
  std::size_t kept = 0;
  std::size_t at = source.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  while (at < source.size()) {
    const std::size_t length = SequenceLength(source, at);
    const std::int16_t decoded = DecodedCharacter(CodePoint(source, at, length));
    at += length;
    if (decoded == Nothing) continue;
    out[kept++] = decoded == NoSpelling ? LeftOutCode : static_cast<char>(decoded);
  }
  return kept;
}

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// True when the byte after a letter of Windows-1252 ends the word there or
// goes on with it: the end of the line, an ASCII letter, a blank or a
// punctuation mark. A digit or another byte from 0x80 on keeps the byte a
// code page 437 one: "pan\xC4\xC4milk" holds a dash, "chilled\xC4\xC45" too.
constexpr bool EndsOrGoesOnWithWord(std::string_view source, std::size_t next) {
  if (next == source.size()) return true;
  const auto c = static_cast<unsigned char>(source[next]);
  return c < 0x80 && !IsDigit(c);
}

std::size_t DecodeCodePage437(std::string_view source, char* out) {
  std::size_t kept = 0;
  // The byte before the one in hand as the source has it: `out` may be
  // `source`, and what stands there may have been rewritten.
  unsigned char previous = 0;
  for (std::size_t at = 0; at < source.size(); ++at) {
    const auto b = static_cast<unsigned char>(source[at]);
    std::int16_t decoded = ByteDecoding.Cp437[b];
    if (ReadsAsWindowsLetter(b) && IsAsciiLetter(previous) &&
        EndsOrGoesOnWithWord(source, at + 1)) {
      decoded = ByteDecoding.Windows1252[b];
    } else if (b == LatinDegreeSign && IsDigit(previous)) {
      decoded = static_cast<unsigned char>(DegreeSign);
    }
    previous = b;
    if (decoded == Nothing) continue;
    out[kept++] = decoded == NoSpelling ? LeftOutCode : static_cast<char>(decoded);
  }
  return kept;
}

constexpr bool IsStandIn(unsigned char c) { return c >= 0x80 && c != 0xF8; }

void AppendUtf8(char32_t c, char* out, std::size_t& length) {
  if (c < 0x80) {
    out[length++] = static_cast<char>(c);
  } else if (c < 0x800) {
    out[length++] = static_cast<char>(0xC0 | (c >> 6));
    out[length++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out[length++] = static_cast<char>(0xE0 | (c >> 12));
    out[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[length++] = static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

const std::span<const FoldingRow> FoldingTable(FoldingRows);

std::size_t DecodeUnusualLine(std::string_view source, char* out, std::size_t capacity) {
  // Decoding never writes more bytes than it has read, so `out` may be
  // `source`; what the plain copy left there are the source's own bytes.
  const std::size_t mark = source.starts_with(ByteOrderMark) ? 1 : 0;
  const std::size_t extent = Utf8Extent(source, capacity + mark);
  const std::size_t length =
      extent != 0 ? DecodeUtf8(source.substr(0, extent), out)
                  : DecodeCodePage437(source.substr(0, std::min(source.size(), capacity)), out);
  if (NeedsFolding(std::string_view(out, length))) ++StandInLines;
  return length;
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
    if (ch == LeftOutCode) {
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
      const char32_t character = StandInCodes.Character[c];
      AppendUtf8(character != 0 ? character : 0xFFFD, out, length);
    }
  }
  return length;
}

}  // namespace recipelib
