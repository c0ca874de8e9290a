// Eight characters of a text looked at as one 64-bit word, for the scans
// that run over every line: a line of plain text is passed over eight
// characters at a time. Header only.
#ifndef RECIPELIB_BYTE_WORDS_H_
#define RECIPELIB_BYTE_WORDS_H_

#include <cstdint>
#include <cstring>

namespace recipelib {

// The eight characters from `chars` on (which must all be there) as a word.
inline std::uint64_t LoadWord(const char* chars) {
  std::uint64_t word;
  std::memcpy(&word, chars, sizeof word);
  return word;
}

// A word of eight characters `c`.
constexpr std::uint64_t EveryByte(char c) {
  return std::uint64_t{0x0101010101010101} * static_cast<unsigned char>(c);
}

// The high bit of each byte of the word.
inline constexpr std::uint64_t HighBits = 0x8080808080808080;

// One byte of `word` for each of its eight characters, with the high bit set
// where the character is `c` and clear elsewhere; 0 when no character is `c`.
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) {
  constexpr std::uint64_t Lows = ~HighBits;
  const std::uint64_t x = word ^ EveryByte(c);  // 0 where a `c` stands
  return ~(((x & Lows) + Lows) | x) & HighBits;
}

}  // namespace recipelib

#endif  // RECIPELIB_BYTE_WORDS_H_
