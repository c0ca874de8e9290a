/*
 * Turns a code page 437 byte into its Unicode code point or the UTF-8 bytes of its glyph.
 * CodePoint picks the code point, Encode turns it into UTF-8, and BuildGlyphs runs both for all
 * 256 bytes at compile time. Cp437Glyph then only reads that table, while Cp437CodePoint calls
 * CodePoint directly, so both answers rest on the same mapping.
 */
#include "recipelib/platform/cp437.h"

#include <array>
#include <cstdint>

namespace recipelib::platform {
namespace {

// Unicode code points of the glyphs of bytes 0x00-0x1F and 0x7F; the bytes
// 0x20-0x7E are ASCII and 0x80-0xFF are Cp437HighCharacters.
constexpr std::array<std::uint16_t, 32> LowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr std::uint16_t DeleteGlyph = 0x2302;

struct Glyph {
  std::array<char, 4> Bytes{};
  std::uint8_t Length = 0;
};

// Three bytes are the most a 16-bit code point needs: 0x2550 becomes E2 95 90, and 0x00B0 becomes
// C2 B0.
constexpr Glyph Encode(std::uint32_t code) {
  Glyph g;
  if (code < 0x80) {
    g.Bytes[0] = static_cast<char>(code);
    g.Length = 1;
  } else if (code < 0x800) {
    g.Bytes[0] = static_cast<char>(0xC0 | (code >> 6));
    g.Bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    g.Length = 2;
  } else {
    g.Bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    g.Bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    g.Bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    g.Length = 3;
  }
  return g;
}

constexpr std::uint16_t CodePoint(std::uint32_t c) {
  if (c < 0x20) return LowGlyphs[c];
  if (c == 0x7F) return DeleteGlyph;
  if (c >= 0x80) return Cp437HighCharacters[c - 0x80];
  return static_cast<std::uint16_t>(c);
}

constexpr std::array<Glyph, 256> BuildGlyphs() {
  std::array<Glyph, 256> glyphs{};
  for (std::uint32_t c = 0; c < 256; ++c) glyphs[c] = Encode(CodePoint(c));
  return glyphs;
}

constexpr std::array<Glyph, 256> Glyphs = BuildGlyphs();

}  // namespace

// The view points into the static table, so it stays valid for the whole run.
std::string_view Cp437Glyph(unsigned char c) {
  const Glyph& g = Glyphs[c];
  return {g.Bytes.data(), g.Length};
}

std::uint16_t Cp437CodePoint(unsigned char c) { return CodePoint(c); }

}  // namespace recipelib::platform
