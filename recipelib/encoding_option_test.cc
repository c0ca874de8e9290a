/*
 * Checks the name lookup, and the option's removal on argument lists built the way main receives
 * them, comparing what is left, the closing null and ForcedEncoding after each call.
 */
#include "recipelib/encoding_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipelib/character_folding.h"

namespace recipelib {
namespace {

TEST(EncodingNamed, KnowsTheSixNames) {
  EXPECT_EQ(EncodingNamed("cp437"), SourceEncoding::Cp437);
  EXPECT_EQ(EncodingNamed("cp1252"), SourceEncoding::Windows1252);
  EXPECT_EQ(EncodingNamed("latin1"), SourceEncoding::Windows1252);
  EXPECT_EQ(EncodingNamed("macroman"), SourceEncoding::MacRoman);
  EXPECT_EQ(EncodingNamed("utf-8"), SourceEncoding::Utf8);
  EXPECT_EQ(EncodingNamed("auto"), SourceEncoding::Auto);
  // The match is exact, so a change of case or a hyphen more or less is enough to get nothing.
  for (const char* name : {"", "CP437", "utf8", "latin-1", "ebcdic"}) {
    EXPECT_FALSE(EncodingNamed(name).has_value()) << name;
  }
}

TEST(TakeEncodingOption, TakesTheOptionOutBeforeTheOtherArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> left;
    SourceEncoding encoding;
  };
  const Case cases[] = {
      {{"prog", "export.mmf"}, {"prog", "export.mmf"}, SourceEncoding::Auto},
      {{"prog", "--encoding", "cp1252", "export.mmf"}, {"prog", "export.mmf"},
       SourceEncoding::Windows1252},
      {{"prog", "export.mmf", "--encoding", "macroman"}, {"prog", "export.mmf"},
       SourceEncoding::MacRoman},
      {{"prog", "--encoding=utf-8", "--help"}, {"prog", "--help"}, SourceEncoding::Utf8},
      // The last one counts.
      {{"prog", "--encoding", "cp437", "--encoding", "latin1"}, {"prog"},
       SourceEncoding::Windows1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "");
    // ForcedEncoding outlives each call, and a call without the option leaves it alone, so the
    // first case would otherwise see whatever was set before.
    ForcedEncoding = SourceEncoding::Auto;
    std::vector<std::string> storage = c.arguments;
    std::vector<char*> argv;
    // The pointers lead into the strings of storage, which must stay alive and unmoved until the
    // last comparison.
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(c.arguments.size());
    TakeEncodingOption(argc, argv.data());
    // A wrong count ends the test here, since argc bounds the indexing below.
    ASSERT_EQ(argc, static_cast<int>(c.left.size()));
    for (int i = 0; i < argc; ++i) EXPECT_EQ(argv[static_cast<std::size_t>(i)], c.left[static_cast<std::size_t>(i)]);
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
    EXPECT_EQ(ForcedEncoding, c.encoding);
  }
  ForcedEncoding = SourceEncoding::Auto;
}

}  // namespace
}  // namespace recipelib
