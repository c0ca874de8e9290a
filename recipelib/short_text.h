// ShortText<N>, the fixed-capacity text that every text of the converters is,
// and the small procedures that work on it by 1-based character positions.
// Header only: nothing here allocates.
#ifndef RECIPELIB_SHORT_TEXT_H_
#define RECIPELIB_SHORT_TEXT_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "recipelib/byte_blocks.h"

namespace recipelib {

// A text of at most N characters (bytes of code page 437) that carries its
// own length. Storing a longer text keeps the first N characters and drops
// the rest without a word.
template <std::size_t N>
class ShortText {
  static_assert(N >= 1 && N <= 255, "a ShortText holds 1 to 255 characters");

 public:
  static constexpr std::size_t Capacity = N;

  constexpr ShortText() = default;
  // Implicit on purpose: storing any text into a ShortText cuts it to size.
  constexpr ShortText(std::string_view text) { Assign(text); }
  constexpr ShortText(const char* text) { Assign(std::string_view(text)); }
  template <std::size_t M>
  constexpr ShortText(const ShortText<M>& other) {
    Assign(other.View());
  }

  constexpr void Assign(std::string_view text) {
    length_ = 0;
    Append(text);
  }
  // Appends as much of `more` as still fits.
  constexpr void Append(std::string_view more) {
    const std::size_t taken = std::min(more.size(), N - length_);
    std::copy_n(more.data(), taken, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + taken);
  }
  constexpr void Append(char c) {
    if (length_ < N) chars_[length_++] = c;
  }
  // Keeps the first `length` characters (a longer length changes nothing).
  constexpr void Truncate(std::size_t length) {
    if (length < length_) length_ = static_cast<std::uint8_t>(length);
  }
  constexpr void Clear() { length_ = 0; }

  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr std::string_view View() const { return {chars_.data(), length_}; }
  // The character at `position`; requires 1 <= position <= Length().
  constexpr char At(std::size_t position) const { return chars_[position - 1]; }
  constexpr void Set(std::size_t position, char c) { chars_[position - 1] = c; }
  // Room for a reader that fills the characters itself, then calls SetLength.
  constexpr char* Data() { return chars_.data(); }
  constexpr void SetLength(std::size_t length) {
    length_ = static_cast<std::uint8_t>(std::min(length, N));
  }

 private:
  std::array<char, N> chars_{};
  std::uint8_t length_ = 0;
};

template <std::size_t N, std::size_t M>
constexpr bool operator==(const ShortText<N>& a, const ShortText<M>& b) {
  return a.View() == b.View();
}
template <std::size_t N>
constexpr bool operator==(const ShortText<N>& a, std::string_view b) {
  return a.View() == b;
}
template <std::size_t N>
constexpr bool operator==(const ShortText<N>& a, const char* b) {
  return a.View() == std::string_view(b);
}

// The position (from 1) of the first occurrence of `pattern` in `text`, or 0.
// An empty pattern is never found.
constexpr std::size_t FindText(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  const std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : at + 1;
}
template <std::size_t N>
constexpr std::size_t FindText(const ShortText<N>& text, std::string_view pattern) {
  return FindText(text.View(), pattern);
}

// Where in `pattern` a search for it looks first: a bracket, which the lines
// of a recipe hold rarely, or else its first character. A line can hold the
// pattern only where it holds the character there.
constexpr std::size_t AnchorOf(std::string_view pattern) {
  const std::size_t bracket = pattern.find_first_of("()");
  return bracket != std::string_view::npos ? bracket : 0;
}

// True when `pattern` stands anywhere in `text`.
constexpr bool ContainsText(std::string_view text, std::string_view pattern) {
  return FindText(text, pattern) != 0;
}
template <std::size_t N>
constexpr bool ContainsText(const ShortText<N>& text, std::string_view pattern) {
  return FindText(text.View(), pattern) != 0;
}

// Up to `count` characters from `position` on; empty when the position lies
// outside the text.
constexpr std::string_view SubText(std::string_view text, std::size_t position,
                                   std::size_t count) {
  if (position < 1 || position > text.size()) return {};
  return text.substr(position - 1, count);
}
template <std::size_t N>
constexpr std::string_view SubText(const ShortText<N>& text, std::size_t position,
                                   std::size_t count) {
  return SubText(text.View(), position, count);
}

// Removes up to `count` characters from `position` on. A position outside
// the text changes nothing.
template <std::size_t N>
constexpr void DeleteText(ShortText<N>& text, std::size_t position, std::size_t count) {
  const std::size_t length = text.Length();
  if (position < 1 || position > length) return;
  const std::size_t from = position - 1;
  const std::size_t removed = std::min(count, length - from);
  char* chars = text.Data();
  std::copy(chars + from + removed, chars + length, chars + from);
  text.SetLength(length - removed);
}

// Inserts `insert` before `position` (Length() + 1 appends) and keeps the
// first N characters of the result. A position outside 1..Length()+1
// changes nothing.
template <std::size_t N>
constexpr void InsertText(ShortText<N>& text, std::string_view insert, std::size_t position) {
  if (position < 1 || position > text.Length() + 1) return;
  ShortText<N> result = text.View().substr(0, position - 1);
  result.Append(insert);
  result.Append(text.View().substr(position - 1));
  text = result;
}

// Appends `fill` and keeps the first `width` characters, the way the
// converters widen a text to a fixed width (a longer text is cut).
template <std::size_t N>
constexpr void PadText(ShortText<N>& text, std::string_view fill, std::size_t width) {
  text.Append(fill);
  text.Truncate(width);
}

// Removes the leading spaces (character 32 only, never tabs).
template <std::size_t N>
constexpr void TrimLeadingSpaces(ShortText<N>& text) {
  std::size_t first = 1;
  while (first <= text.Length() && text.At(first) == ' ') ++first;
  // Most texts begin with their text: nothing to move.
  if (first > 1) DeleteText(text, 1, first - 1);
}

// The length of `text` without its trailing spaces (character 32 only).
// Most texts end in their text. Lines widened with spaces end in many: they
// are looked over sixteen characters at a time from the end, the last block
// that holds another character telling where the text ends.
inline std::size_t LengthWithoutTrailingSpaces(std::string_view text) {
  std::size_t length = text.size();
  if (length == 0 || text[length - 1] != ' ') return length;
  while (length >= BlockSize) {
    const unsigned others = ~BytesEqualMask(LoadBlock(text.data() + length - BlockSize), ' ') & 0xFFFF;
    if (others != 0) return length - BlockSize + static_cast<std::size_t>(std::bit_width(others));
    length -= BlockSize;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// Removes the trailing spaces (character 32 only, never tabs).
template <std::size_t N>
constexpr void TrimTrailingSpaces(ShortText<N>& text) {
  std::size_t length = text.Length();
  if (length == 0 || text.At(length) != ' ') return;
  if (!std::is_constant_evaluated()) {
    text.Truncate(LengthWithoutTrailingSpaces(text.View()));
    return;
  }
  while (length > 0 && text.At(length) == ' ') --length;
  text.Truncate(length);
}

// Removes the leading and the trailing spaces in place; a text of spaces only
// becomes empty. Tabs and every other character stay.
template <std::size_t N>
constexpr void TrimSpaces(ShortText<N>& text) {
  TrimTrailingSpaces(text);
  TrimLeadingSpaces(text);
}

// A fixed table of N slots numbered from 1, so that the slot and line numbers
// in the code are the numbers the converters speak of.
template <typename T, std::size_t N>
struct NumberedArray {
  std::array<T, N> Slots{};

  static constexpr std::size_t Size() { return N; }
  // Requires 1 <= number <= N.
  constexpr T& At(std::size_t number) { return Slots[number - 1]; }
  constexpr const T& At(std::size_t number) const { return Slots[number - 1]; }
};

}  // namespace recipelib

#endif  // RECIPELIB_SHORT_TEXT_H_
