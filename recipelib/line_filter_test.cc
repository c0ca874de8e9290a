#include "recipelib/line_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "recipelib/testing/test_support.h"

namespace recipelib {
namespace {

TEST(FilterLine, KeepsOnlyTheCharactersARecordMayHold) {
  struct Case {
    std::string line;
    std::string filtered;
  };
  const Case cases[] = {
      {"1 cup flour", "1 cup flour"},
      {"a\tb\fc", "abc"},                                // tab and form feed go
      {"x\x7Fy\x80z\xFF", "xyz"},                        // 127 and high bytes go
      {"350\xF8 oven", "350\xF8 oven"},                  // the degree sign stays
      {"350~ oven", "350~ oven"},                        // so does the tilde
      {"a\rb\nc", "a\rb\nc"},                            // carriage return, line feed
      {std::string("\x01\x00\x1B\x9B\xF7\xF9", 6), ""},  // nothing kept
      {"", ""},
      {" !~", " !~"},  // both ends of the printable range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Escaped(c.line));
    ShortText<100> line = std::string_view(c.line);
    FilterLine(line);
    EXPECT_EQ(line, c.filtered);
  }
}

TEST(FilterLine, KeepsTheOrderOverAFullLine) {
  std::string full;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const char c = static_cast<char>(i % 3 == 0 ? '\t' : 'a' + i % 26);
    full += c;
    if (c != '\t') expected += c;
  }
  ShortText<100> line = std::string_view(full);
  ASSERT_EQ(line.Length(), 100u);
  FilterLine(line);
  EXPECT_EQ(line, expected);
}

TEST(FilterLine, JudgesEveryByteWhereverItStands) {
  // Lines of plain text are passed over eight characters at a time: every
  // byte value at every place of such a stretch must still be judged.
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool kept = value == 10 || value == 13 || (value >= 32 && value <= 126) || value == 248;
    for (const std::size_t length : {std::size_t{5}, std::size_t{8}, std::size_t{13}, std::size_t{24}}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'k');
        text[at] = c;
        std::string expected = text;
        if (!kept) expected.erase(at, 1);
        ShortText<100> line = std::string_view(text);
        FilterLine(line);
        ASSERT_EQ(line, expected) << "byte " << value << " at " << at << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace recipelib
