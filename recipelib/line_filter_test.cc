#include "recipelib/line_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "recipelib/character_folding.h"
#include "recipelib/testing/test_support.h"

namespace recipelib {
namespace {

TEST(FilterLine, KeepsOnlyTheCharactersARecordMayHold) {
  // What the filter leaves, folded as a record gets it.
  struct Case {
    std::string line;
    std::string filtered;
  };
  const Case cases[] = {
      {"1 cup flour", "1 cup flour"},
      {"a\tb\fc", "a bc"},                                 // a tab is a blank, form feed goes
      {"x\x7Fy\x80z\xFF", "xyCz "},                        // 127 goes, high bytes are spelled
      {"350\xF8 oven", "350\xF8 oven"},                    // the degree sign stays
      {"350~ oven", "350~ oven"},                          // so does the tilde
      {"a\rb\nc", "a\rb\nc"},                              // carriage return, line feed
      {std::string("\x01\x00\x1B\x9B\xF7\xF9", 6), "c*"},  // controls go, and the unspelled
      {"", ""},
      {" !~", " !~"},  // both ends of the printable range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Escaped(c.line));
    ShortText<100> line = std::string_view(c.line);
    FilterLine(line);
    FoldText(line);
    EXPECT_EQ(line, c.filtered);
  }
}

TEST(FilterLine, KeepsTheOrderOverAFullLine) {
  std::string full;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const char c = static_cast<char>(i % 3 == 0 ? '\f' : 'a' + i % 26);
    full += c;
    if (c != '\f') expected += c;
  }
  ShortText<100> line = std::string_view(full);
  ASSERT_EQ(line.Length(), 100u);
  FilterLine(line);
  EXPECT_EQ(line, expected);
}

TEST(FilterLine, JudgesEveryByteWhereverItStands) {
  // Lines of plain text are passed over eight characters at a time: every
  // byte value at every place of such a stretch must still be judged, and
  // judged as it is between two letters.
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool removed = (value < 32 && value != 9 && value != 10 && value != 13) || value == 127;
    ShortText<100> alone = std::string_view(std::string{'k', c, 'k'});
    FilterLine(alone);
    const char decoded = alone.Length() == 3 ? alone.At(2) : '\0';
    // At the start of a line no letter stands before it.
    ShortText<100> first = std::string_view(std::string{c, 'k'});
    FilterLine(first);
    const char decoded_first = first.Length() == 2 ? first.At(1) : '\0';
    for (const std::size_t length : {std::size_t{5}, std::size_t{8}, std::size_t{13}, std::size_t{24}}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'k');
        text[at] = c;
        std::string expected = text;
        if (removed) {
          expected.erase(at, 1);
        } else {
          expected[at] = at == 0 ? decoded_first : decoded;
        }
        ShortText<100> line = std::string_view(text);
        FilterLine(line);
        ASSERT_EQ(line, expected) << "byte " << value << " at " << at << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace recipelib
