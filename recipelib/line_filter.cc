#include "recipelib/line_filter.h"

#include <cstddef>
#include <cstdint>

#include "recipelib/byte_words.h"

namespace recipelib {
namespace {

// Line feed, carriage return, space to "~" and the degree sign of code page
// 437; every other byte is one a record may not hold.
constexpr bool IsKeptCharacter(unsigned char c) {
  return c == 10 || c == 13 || (c >= 32 && c <= 126) || c == 248;
}

// True when one of the eight bytes of `word` lies outside space to "~":
// below 32, 127, or 128 and above.
constexpr bool HasUnusualByte(std::uint64_t word) {
  const std::uint64_t below_space = (word - EveryByte(' ')) & ~word & HighBits;
  return ((word & HighBits) | below_space | BytesEqual(word, '\x7F')) != 0;
}

// The number of leading characters of `chars` that are plain printable
// ASCII, looked at eight at a time; every such character is kept.
std::size_t PlainPrefix(const char* chars, std::size_t length) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    if (HasUnusualByte(LoadWord(chars + i))) break;
  }
  return i;
}

}  // namespace

void FilterLine(ShortText<100>& line) {
  // Most lines are plain text: those are left as they are after one quick
  // look. Otherwise one pass moves every kept character down over the
  // removed ones, so the kept characters stay in their order.
  char* chars = line.Data();
  const std::size_t length = line.Length();
  std::size_t kept = PlainPrefix(chars, length);
  // Fewer than eight characters left after plain words: they are looked at
  // as the line's last eight (some of them looked at already) rather than
  // one by one.
  if (kept < length && length - kept < 8 && length >= 8) {
    if (!HasUnusualByte(LoadWord(chars + length - 8))) return;
  }
  for (std::size_t i = kept; i < length; ++i) {
    if (IsKeptCharacter(static_cast<unsigned char>(chars[i]))) chars[kept++] = chars[i];
  }
  line.SetLength(kept);
}

}  // namespace recipelib
