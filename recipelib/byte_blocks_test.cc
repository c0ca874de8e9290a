#include "recipelib/byte_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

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
      EXPECT_EQ(PlainBytesMask(block), unusual ? 0xFFFFu & ~bit : 0xFFFFu) << value << " at " << place;
      EXPECT_EQ(HighBytesMask(block), value >= 128 ? bit : 0u) << value << " at " << place;
      EXPECT_EQ(BytesEqualMask(block, c), c == 'a' ? 0xFFFFu : bit) << value << " at " << place;
      EXPECT_EQ(BytesEqualMask(block, 'a'), c == 'a' ? 0xFFFFu : 0xFFFFu & ~bit);
      const bool one_of_three = c == '-' || c == '~' || c == '\xF8';
      EXPECT_EQ(BytesEqualAnyMask(block, '-', '~', '\xF8'), one_of_three ? bit : 0u)
          << value << " at " << place;
      EXPECT_EQ(BytesEqualAnyMask(block, 'x', 'a', c), 0xFFFFu) << value << " at " << place;
      const bool capital = c >= 'A' && c <= 'Z';
      EXPECT_EQ(CapitalLettersMask(block), capital ? bit : 0u) << value << " at " << place;
      std::array<char, BlockSize> small;
      StoreBlock(small.data(), SmallLetters(block));
      std::array<char, BlockSize> expected = chars;
      if (capital) expected[place] = static_cast<char>(c - 'A' + 'a');
      EXPECT_EQ(small, expected) << value << " at " << place;
    }
  }
}

TEST(ByteBlocks, ShortTextIsFilled) {
  const std::string text = "ab\x01";
  const ByteBlock block = LoadShortBlock(text.data(), text.size(), ' ');
  EXPECT_EQ(BytesEqualMask(block, ' '), 0xFFF8u);
  EXPECT_EQ(UnusualBytesMask(block), 0x4u);
}

TEST(ByteBlocks, FindsTheLastAndCountsEveryOne) {
  // Texts of every length up to past four rounds of four blocks, with `c`
  // at no place, at one and at several, the last one anywhere; each byte
  // value counted once as the one looked for.
  for (const std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200, 300}) {
    for (const std::size_t every : {std::size_t{0}, std::size_t{1}, std::size_t{7}, length + 1}) {
      std::string text(length, 'a');
      std::size_t expected_count = 0;
      std::size_t last = std::string::npos;
      for (std::size_t k = 0; every != 0 && k < length; k += every) {
        text[k] = '\r';
        ++expected_count;
        last = k;
      }
      const char* begin = text.data();
      const char* end = begin + text.size();
      SCOPED_TRACE("length " + std::to_string(length) + ", every " + std::to_string(every));
      EXPECT_EQ(CountBytes(begin, end, '\r'), expected_count);
      EXPECT_EQ(CountBytes(begin, end, 'a'), length - expected_count);
      const char* found = FindLastByte(begin, end, '\r');
      EXPECT_EQ(found == nullptr ? std::string::npos : static_cast<std::size_t>(found - begin), last);
    }
  }
  // A block of 255 bytes of one value: the byte-wide counters must not run over.
  const std::string same(64 * 300, '\xFF');
  EXPECT_EQ(CountBytes(same.data(), same.data() + same.size(), '\xFF'), same.size());
}

TEST(ByteBlocks, CopiesShortTextsExactly) {
  // Every length a line can have, from and to every alignment: the copy
  // holds the text, and the bytes around it, in the source and the target,
  // are untouched (the sanitizer build also sees any read outside).
  for (std::size_t length = 0; length <= 300; ++length) {
    for (std::size_t shift = 0; shift < 8; ++shift) {
      std::string source(length, ' ');
      for (std::size_t k = 0; k < length; ++k) source[k] = static_cast<char>('A' + (k * 7 + shift) % 58);
      // A buffer of exactly the text, so that a read past it is seen.
      const std::vector<char> from(source.begin(), source.end());
      std::string target(length + 2 * BlockSize + shift, '#');
      CopyShortText(from.data(), length, target.data() + BlockSize + shift);
      SCOPED_TRACE("length " + std::to_string(length) + ", shift " + std::to_string(shift));
      EXPECT_EQ(target.substr(BlockSize + shift, length), source);
      EXPECT_EQ(target.substr(0, BlockSize + shift), std::string(BlockSize + shift, '#'));
      EXPECT_EQ(target.substr(BlockSize + shift + length), std::string(BlockSize, '#'));
      EXPECT_EQ(std::string(from.begin(), from.end()), source);
    }
  }
}

}  // namespace
}  // namespace recipelib
