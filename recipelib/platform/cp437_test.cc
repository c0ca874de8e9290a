#include "recipelib/platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace recipelib::platform {
namespace {

// The UTF-8 form of a code point of the Basic Multilingual Plane.
std::string Utf8(std::uint16_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

// The Windows console is given code points, a terminal UTF-8: both must show
// the same glyph for every byte, and no two bytes the same one (but 0x00,
// which shows as a blank), so that a typed character maps back to its byte.
TEST(Cp437CodePoint, IsTheGlyphOfEveryByte) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_EQ(Utf8(Cp437CodePoint(byte)), Cp437Glyph(byte));
    for (int d = 1; d < c; ++d) {
      EXPECT_NE(Cp437CodePoint(byte), Cp437CodePoint(static_cast<unsigned char>(d)));
    }
  }
  EXPECT_EQ(Cp437CodePoint(0xCD), 0x2550);
  EXPECT_EQ(Cp437CodePoint(0xF8), 0x00B0);
  EXPECT_EQ(Cp437CodePoint('A'), 'A');
}

TEST(AppendNativeText, ShowsEveryControlAsItsGlyph) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain ASCII", "a b.mmf", "a b.mmf"},
      {"UTF-8 letters", "cr\xC3\xA8me \xCE\xB1\xE2\x82\xAC\xF0\x9F\x8D\xB0",
       "cr\xC3\xA8me \xCE\xB1\xE2\x82\xAC\xF0\x9F\x8D\xB0"},
      {"C0 bytes", std::string("a\x1b[2J\x07\x00\x7F", 8),
       "a\xE2\x86\x90[2J\xE2\x80\xA2 \xE2\x8C\x82"},
      // The C1 controls as characters: U+009B (CSI) and U+009D (OSC).
      {"U+009B and U+009D", "x\xC2\x9B" "2Jy\xC2\x9D" "0;t\xC2\x80\xC2\x9F",
       "x\xC2\xA2" "2Jy\xC2\xA5" "0;t\xC3\x87\xC6\x92"},
      // U+00A0 on is printable.
      {"U+00A0 and U+00FF", "\xC2\xA0\xC3\xBF", "\xC2\xA0\xC3\xBF"},
      // A raw byte 0x9B is CSI to a terminal of an 8-bit character set.
      {"raw C1 bytes", "a\x9B" "2J\x80\x9F", "a\xC2\xA2" "2J\xC3\x87\xC6\x92"},
      // Continuation bytes 0x80 to 0x9F inside a sequence are letters.
      {"0x9B inside a sequence", "\xC4\x9B\xE2\x80\x9C", "\xC4\x9B\xE2\x80\x9C"},
      // A lead byte without its continuation, an overlong form of U+009B:
      // the bytes alone, the C1 range as glyphs.
      {"broken sequences", "\xC3\x9B\xC3 \xC1\x9B\xE0\x82\x9B",
       "\xC3\x9B\xC3 \xC1\xC2\xA2\xE0\xC3\xA9\xC2\xA2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown = "<";
    AppendNativeText(c.text, shown);
    EXPECT_EQ(shown, "<" + c.shown);
  }
}

}  // namespace
}  // namespace recipelib::platform
