// Eight characters of a text looked at as one 64-bit word, for the scans
// that run over every line: a line of plain text is passed over eight
// characters at a time. Header only.
#ifndef RECIPELIB_BYTE_WORDS_H_
#define RECIPELIB_BYTE_WORDS_H_

#include <cstddef>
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

// Stores the eight characters of `word` at `chars`.
inline void StoreWord(char* chars, std::uint64_t word) { std::memcpy(chars, &word, sizeof word); }

// True when one of the eight bytes of `word` lies outside space to "~":
// below 32, 127, or 128 and above. A byte below space borrows when space is
// taken from it and 127 carries into the high bit when 1 is added; a borrow
// or carry that crosses into the next byte starts at such a byte, so a word
// of space to "~" alone never sets a high bit.
constexpr bool HasUnusualByte(std::uint64_t word) {
  return ((word | (word - EveryByte(' ')) | (word + EveryByte('\x01'))) & HighBits) != 0;
}

// Copies the first `length` characters of `chars` to `out` when they are
// all space to "~" and returns true; otherwise returns false, and what
// `out` holds of them is a copy of the first ones. `out` may be `chars`.
// Eight characters at a time (CopyPlainText in byte_blocks.h takes sixteen).
inline bool CopyPlainWords(const char* chars, std::size_t length, char* out) {
  if (length < 8) {
    for (std::size_t i = 0; i < length; ++i) {
      // Space to "~" in one comparison: below space wraps round.
      if (static_cast<unsigned char>(chars[i] - ' ') > '~' - ' ') return false;
      out[i] = chars[i];
    }
    return true;
  }
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const std::uint64_t word = LoadWord(chars + i);
    if (HasUnusualByte(word)) return false;
    StoreWord(out + i, word);
  }
  if (i == length) return true;
  // The last eight characters, some of them copied already.
  const std::uint64_t last = LoadWord(chars + length - 8);
  if (HasUnusualByte(last)) return false;
  StoreWord(out + length - 8, last);
  return true;
}

}  // namespace recipelib

#endif  // RECIPELIB_BYTE_WORDS_H_
