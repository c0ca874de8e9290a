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

}  // namespace
}  // namespace recipelib::platform
