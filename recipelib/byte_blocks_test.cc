#include "recipelib/byte_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace recipelib {
namespace {

// Every byte value at every place of a block, against the rule each test
// states one character at a time.
TEST(ByteBlocks, EveryByteAtEveryPlace) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    for (std::size_t place = 0; place < BlockSize; ++place) {
      std::array<char, BlockSize> chars;
      chars.fill('a');
      chars[place] = c;
      const ByteBlock block = LoadBlock(chars.data());
      const unsigned bit = 1u << place;
      const bool unusual = value < 32 || value > 126;
      EXPECT_EQ(UnusualBytesMask(block), unusual ? bit : 0u) << value << " at " << place;
      EXPECT_EQ(HighBytesMask(block), value >= 128 ? bit : 0u) << value << " at " << place;
      EXPECT_EQ(BytesEqualMask(block, c), c == 'a' ? 0xFFFFu : bit) << value << " at " << place;
      EXPECT_EQ(BytesEqualMask(block, 'a'), c == 'a' ? 0xFFFFu : 0xFFFFu & ~bit);
      const bool one_of_three = c == '-' || c == '~' || c == '\xF8';
      EXPECT_EQ(BytesEqualAnyMask(block, '-', '~', '\xF8'), one_of_three ? bit : 0u)
          << value << " at " << place;
      EXPECT_EQ(BytesEqualAnyMask(block, 'x', 'a', c), 0xFFFFu) << value << " at " << place;
    }
  }
}

TEST(ByteBlocks, ShortTextIsFilled) {
  const std::string text = "ab\x01";
  const ByteBlock block = LoadShortBlock(text.data(), text.size(), ' ');
  EXPECT_EQ(BytesEqualMask(block, ' '), 0xFFF8u);
  EXPECT_EQ(UnusualBytesMask(block), 0x4u);
}

}  // namespace
}  // namespace recipelib
