/*
 * Maps code page 437 bytes to Unicode code points and to UTF-8. The 256 glyphs are encoded at
 * compile time into one constant table, so a lookup is a plain index and the returned views stay
 * valid for the whole run. Text already in UTF-8 is walked sequence by sequence instead:
 * well-formed characters are copied, and controls are replaced by glyphs from the same table.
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

// Stops at three bytes, which is enough because CodePoint yields 16-bit values: 0x2550 becomes E2
// 95 90.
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

// `c` must stay below 256, since the table index is not checked; the loop of BuildGlyphs and the
// unsigned char parameter of Cp437CodePoint ensure it.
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

// The length of the well-formed UTF-8 sequence of two to four bytes at the
// start of `text`, or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so `text` must not be empty.
  const unsigned char lead = byte(0);
  // The range of the second byte, narrower after some lead bytes: no
  // overlong form, no surrogate, nothing past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first so that byte(1) is read only when it exists. E0 82 9B fails here, as
  // 0x82 is below the raised bound 0xA0.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string_view Cp437Glyph(unsigned char c) {
  const Glyph& g = Glyphs[c];
  return {g.Bytes.data(), g.Length};
}

std::uint16_t Cp437CodePoint(unsigned char c) { return CodePoint(c); }

void AppendNativeText(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if (IsControlByte(c)) {
        out.append(Cp437Glyph(c));
      } else {
        out.push_back(text[at]);
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text.substr(at));
    // After the lead C2 the second byte equals the code point, so it serves directly as the table
    // index: C2 9B, U+009B, shows the glyph of byte 0x9B.
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      out.append(Cp437Glyph(static_cast<unsigned char>(text[at + 1])));  // U+0080 to U+009F
    } else if (length != 0) {
      out.append(text.substr(at, length));
    } else if (c < 0xA0) {
      out.append(Cp437Glyph(c));
    } else {
      out.push_back(text[at]);
    }
    // A broken sequence advances by one byte only, so the byte after it is judged afresh: in C3 20
    // the blank survives.
    at += length != 0 ? length : 1;
  }
}

}  // namespace recipelib::platform
