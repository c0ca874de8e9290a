#include "recipelib/line_filter.h"

#include <cstddef>

namespace recipelib {
namespace {

// Line feed, carriage return, space to "~" and the degree sign of code page
// 437; every other byte is one a record may not hold.
constexpr bool IsKeptCharacter(unsigned char c) {
  return c == 10 || c == 13 || (c >= 32 && c <= 126) || c == 248;
}

}  // namespace

void FilterLine(ShortText<100>& line) {
  // One pass that moves every kept character down over the removed ones, so
  // the kept characters stay in their order.
  char* chars = line.Data();
  const std::size_t length = line.Length();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (IsKeptCharacter(static_cast<unsigned char>(chars[i]))) chars[kept++] = chars[i];
  }
  line.SetLength(kept);
}

}  // namespace recipelib
