// Code page 437, the character set of the converters' data, shown on a
// UTF-8 terminal: every byte has its glyph, the control bytes included.
#ifndef RECIPELIB_PLATFORM_CP437_H_
#define RECIPELIB_PLATFORM_CP437_H_

#include <cstdint>
#include <string_view>

namespace recipelib::platform {

// The UTF-8 form of the glyph of code page 437 byte `c`: 0xCD gives "═",
// 0xF8 "°", 0x01 "☺"; 0x00 shows as a blank.
std::string_view Cp437Glyph(unsigned char c);

// The Unicode code point of that glyph: 0xCD gives U+2550, 0x00 U+0020.
std::uint16_t Cp437CodePoint(unsigned char c);

// True for the bytes that a terminal would take as control codes (0x00-0x1F
// and 0x7F).
constexpr bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_CP437_H_
