#include "recipelib/character_folding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/byte_words.h"
#include "recipelib/testing/test_support.h"

namespace recipelib {
namespace {

// The source line decoded and folded, as a record gets it.
std::string Folded(std::string_view source) {
  std::vector<char> decoded(source.size() + 1);
  const std::size_t length = DecodeSourceLine(source, decoded.data(), source.size());
  std::vector<char> folded(length * LongestSpelling + 1);
  const std::size_t folded_length =
      FoldDecodedText(std::string_view(decoded.data(), length), folded.data(), folded.size());
  return std::string(folded.data(), folded_length);
}

// The source line decoded and shown as the console shows it.
std::string Shown(std::string_view source) {
  std::vector<char> decoded(source.size() + 1);
  const std::size_t length = DecodeSourceLine(source, decoded.data(), source.size());
  std::vector<char> shown(length * 4 + 1);
  return std::string(shown.data(),
                     DecodedToUtf8(std::string_view(decoded.data(), length), shown.data()));
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(FoldingTable, EveryCharacterIsWrittenAsItsSpelling) {
  // Each character of every row, in a UTF-8 line between two letters, comes
  // out as its row's spelling; the console shows the character itself when
  // it stands in until folding.
  for (const FoldingRow& row : FoldingTable) {
    for (char32_t c = row.First; c <= row.Last; ++c) {
      // Built by appending: GCC 12 warns wrongly about operator+ on these.
      std::string source = "x";
      source += Utf8(c);
      source += "y";
      source += Utf8(0x00E9);
      std::string spelled = "x";
      spelled += row.Spelling;
      spelled += "ye";
      SCOPED_TRACE(testing::Escaped(source));
      EXPECT_EQ(Folded(source), spelled);
      if (row.Kind == Decoding::StandsIn) {
        EXPECT_EQ(Shown(source), source);
      }
    }
  }
}

TEST(FoldingTable, SpellsTheCharactersOfRecipes) {
  struct Case {
    const char* source;  // UTF-8
    const char* folded;
  };
  const Case cases[] = {
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e",
       "Creme brulee"},
      {"\xC3\x87"
       "a \xC3\xB1o \xC3\xBC"
       "ber",
       "Ca no uber"},
      {"Stra\xC3\x9F"
       "e \xC3\xA6 \xC5\x93uf \xC3\x86 \xC5\x92",
       "Strasse ae oeuf AE OE"},
      {"3\xC2\xBD hours", "3 1/2 hours"},  // a blank after a digit
      {"\xC2\xBD cup", "1/2 cup"},
      {"x\xC2\xBC \xC2\xBE \xE2\x85\x93 \xE2\x85\x94 \xE2\x85\x9B", "x1/4 3/4 1/3 2/3 1/8"},
      {"1\xC2\xBC 2\xE2\x85\x9B", "1 1/4 2 1/8"},
      {"375\xC2\xB0"
       "F 20\xC2\xBA"
       "C",
       "375\xF8"
       "F 20\xF8"
       "C"},
      {"a\xE2\x94\x80\xE2\x95\x90\xE2\x80\x93\xE2\x80\x94"
       "b",
       "a----b"},
      {"\xE2\x94\x82\xE2\x95\x91", "||"},
      {"\xE2\x94\x8C\xE2\x95\x94\xE2\x94\xBC\xE2\x95\xAC\xE2\x94\x98", "+++++"},
      {"\xE2\x80\x98"
       "a\xE2\x80\x99 \xE2\x80\x9C"
       "b\xE2\x80\x9D",
       "'a' \"b\""},
      {"a\tb\xC2\xA0"
       "c\xE2\x80\x83"
       "d",
       "a b c d"},  // each blank stays one blank
      {"2\xC3\x97"
       "3 \xE2\x80\xA2 \xC2\xB7",
       "2x3 * *"},
      {"\xC2\xA9 \xC2\xAE \xE2\x84\xA2", "(c) (R) (TM)"},
      {"a\x01\x14"
       "b\x7F",
       "ab"},  // control bytes go
      {"soft\xC2\xAD"
       "hyphen\xE2\x80\x8B",
       "softhyphen"},                // characters of no width
      {"\xCE\xB1 alpha", " alpha"},  // no spelling
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Escaped(c.source));
    EXPECT_EQ(Folded(c.source), c.folded);
  }
}

TEST(DecodeSourceLine, ChoosesTheEncodingOfEachLine) {
  struct Case {
    const char* name;
    std::string source;
    std::string folded;
    std::string shown;  // UTF-8 on the console
  };
  const Case cases[] = {
      {"pure ASCII", "1 cup flour~", "1 cup flour~", "1 cup flour~"},
      {"degree sign of code page 437", "350\xF8 oven", "350\xF8 oven", "350\xC2\xB0 oven"},
      // Rule pieces are spelled at once: the console shows the spelling too.
      {"box pieces", "reheat it \xC4\xC4 along \xB3\xDA\xC5", "reheat it -- along |++",
       "reheat it -- along |++"},
      {"dash between words",
       "pan\xC4\xC4milk chilled\xC4\xC4"
       "5",
       "pan--milk chilled--5", "pan--milk chilled--5"},
      {"letters of code page 437",
       "saut\x82"
       "e cr\x8Ame 3\xAB",
       "sautee creme 3 1/2",
       "saut\xC3\xA9"
       "e cr\xC3\xA8me 3\xC2\xBD"},
      {"Windows-1252 letters",
       "saut\xE9, Bon App\xE9tit, CANAP\xE9 pur\xE9"
       "e",
       "saute, Bon Appetit, CANAPe puree",
       "saut\xC3\xA9, Bon App\xC3\xA9tit, CANAP\xC3\xA9 pur\xC3\xA9"
       "e"},
      {"Windows-1252 degree sign",
       "350\xB0"
       "F",
       "350\xF8"
       "F",
       "350\xC2\xB0"
       "F"},
      // Left out of the record, shown on the console as the source has it.
      {"code page 437 symbol after a blank", "a \xE9 b", "a  b", "a \xCE\x98 b"},
      {"UTF-8",
       "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e 375\xC2\xB0"
       "F",
       "Creme brulee 375\xF8"
       "F",
       "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e 375\xC2\xB0"
       "F"},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF"
       "Cr\xC3\xA8me",
       "Creme", "Cr\xC3\xA8me"},
      {"byte-order mark alone",
       "\xEF\xBB\xBF"
       "Title",
       "Title", "Title"},
      {"UTF-8 cut short", "Cr\xC3\xA8me \xC3", "Cr+?me +", "Cr+?me +"},
      {"UTF-8 with a stray byte", "Cr\xC3\xA8me \x82", "Cr+?me e", "Cr+?me \xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Folded(c.source), c.folded) << testing::Escaped(Folded(c.source));
    EXPECT_EQ(Shown(c.source), c.shown) << testing::Escaped(Shown(c.source));
  }
}

TEST(DecodeSourceLine, DecidesLineByLineInAMixedFile) {
  // A collection put together from several sources: each line is read in
  // its own encoding, and a UTF-8 line that breaks half way is read as code
  // page 437 without changing the lines around it.
  const std::string lines[] = {
      "\xEF\xBB\xBF"
      "Title: Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e",
      "Categories: Desserts",
      "  1/2 c  Saut\x82"
      "ed onions",
      "Bake at 375\xC2\xB0"
      "F \xE2\x80\x93 30 minutes",
      "Serve \xC3\xA0 la mode \xFF",
      "Bon App\xE9tit",
  };
  const std::string folded[] = {
      "Title: Creme brulee",
      "Categories: Desserts",
      "  1/2 c  Sauteed onions",
      "Bake at 375\xF8"
      "F - 30 minutes",
      "Serve +a la mode  ",
      "Bon Appetit",
  };
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(Folded(lines[i]), folded[i]);
  }
}

TEST(DecodeSourceLine, KeepsTheFirstCharactersOfALongLine) {
  // The capacity counts characters, however many bytes each one takes.
  std::string source;
  for (int i = 0; i < 60; ++i) source += "\xC3\xA9";
  ShortText<50> line;
  DecodeSourceLine(source, line);
  EXPECT_EQ(line.Length(), 50u);
  std::string cp437(120, '\x82');
  DecodeSourceLine(cp437, line);
  EXPECT_EQ(line.Length(), 50u);
  std::string ascii(120, 'a');
  DecodeSourceLine(ascii, line);
  EXPECT_EQ(line, std::string(50, 'a'));
}

TEST(FoldText, KeepsColumnsUntilFoldedAndCutsAtTheCapacity) {
  // A stand-in keeps one column in decoded text; folded, the text grows and
  // is cut to its capacity.
  ShortText<10> text;
  DecodeSourceLine(
      "1\xC2\xBD"
      "c \xC3\xA9"
      "clair",
      text);
  EXPECT_EQ(text.Length(), 10u);
  FoldText(text);
  EXPECT_EQ(text, "1 1/2c ecl");
}

TEST(FoldDecodedText, CountsTheCharactersLeftOut) {
  const std::int64_t before = LeftOutCharacters;
  EXPECT_EQ(Folded("\xCE\xB1\xCE\xB2 and \xE2\x88\x9A"), " and ");
  EXPECT_EQ(LeftOutCharacters - before, 3);
  EXPECT_EQ(Folded("\x01\t\xC2\xAD plain"), "  plain");  // controls are not counted
  EXPECT_EQ(LeftOutCharacters - before, 3);
}

TEST(NeedsFolding, SeesAStandInWhereverItStands) {
  for (const std::size_t length :
       {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{19}}) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'k');
      text[at] = '\xF8';
      EXPECT_FALSE(NeedsFolding(text)) << at << " of " << length;
      text[at] = '\x81';
      EXPECT_TRUE(NeedsFolding(text)) << at << " of " << length;
    }
  }
}

TEST(HasUnusualByte, SeesEveryByteOutsideSpaceToTildeWhereverItStands) {
  // Next to every other byte value too, so that a borrow or a carry between
  // neighbours can neither hide an unusual byte nor make one of plain bytes.
  for (int value = 0; value < 256; ++value) {
    const bool unusual = value < 32 || value > 126;
    for (int neighbour = 0; neighbour < 256; ++neighbour) {
      const bool neighbour_unusual = neighbour < 32 || neighbour > 126;
      for (int at = 0; at < 8; ++at) {
        std::uint64_t word = EveryByte('k');
        word &= ~(std::uint64_t{0xFF} << (8 * at));
        word |= std::uint64_t(value) << (8 * at);
        const int next = (at + 1) % 8;
        word &= ~(std::uint64_t{0xFF} << (8 * next));
        word |= std::uint64_t(neighbour) << (8 * next);
        ASSERT_EQ(HasUnusualByte(word), unusual || neighbour_unusual)
            << value << " at " << at << " beside " << neighbour;
      }
    }
  }
}

// The lines of one recipe as a reader reads them: each decoded and kept as
// its line number, the recipe's reading decided and the kept lines read
// again, then each folded as a record gets it.
std::vector<std::string> ReadAsRecipe(const std::vector<std::string>& lines) {
  StartRecipeSource();
  ForgetLeftOutCharacters();
  std::vector<ShortText<100>> decoded(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DecodeSourceLine(lines[i], decoded[i], static_cast<std::int64_t>(i + 1));
  }
  ReadRecipeAgain(decoded.data());
  std::vector<std::string> folded;
  for (const ShortText<100>& line : decoded) {
    char out[100 * LongestSpelling];
    folded.emplace_back(out, FoldDecodedText(line.View(), out, sizeof out));
  }
  return folded;
}

// The reading that the evidence of `lines` decides.
ByteReading ReadingOf(const std::vector<std::string>& lines) {
  ReadingEvidence evidence;
  for (const std::string& line : lines) AddLineEvidence(line, evidence);
  return DecidedReading(evidence);
}

using enum ByteReading;

TEST(DecidedReading, ReadsTheLinesOfRealCollectionsAsTheirAuthorsMeant) {
  // Lines of real Meal-Master exports, each a recipe of its own, and the
  // whole of a Windows-1252 file: what each reading makes of them tells the
  // one their author used.
  struct Case {
    std::vector<std::string> lines;
    ByteReading reading;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {{"Don\x92t use waxed paper. It\x92s too flammable."},
       Windows1252,
       {"Don't use waxed paper. It's too flammable."}},
      {{"Add 1\xBD cups cheese"}, Windows1252, {"Add 1 1/2 cups cheese"}},
      {{"always choose a sugar pie pumpkin\x97"
        "a"},
       Windows1252,
       {"always choose a sugar pie pumpkin-a"}},
      {{"8 oz Cool Whip Lite\xAE -- thawed"}, Windows1252, {"8 oz Cool Whip Lite(R) -- thawed"}},
      {{"Roast at 375\xBA for 1 hour."}, Windows1252, {"Roast at 375\xF8 for 1 hour."}},
      {{"Preheat oven to 350\xA1"
        "F."},
       MacRoman,
       {"Preheat oven to 350\xF8"
        "F."}},
      {{"Cr\xE8me Br\xFBl\xE9"
        "e \xE0 l'ancienne",
        "\xBD c Sugar", "\x8C"
        "ufs \x96 large"},
       Windows1252,
       {"Creme Brulee a l'ancienne", "1/2 c Sugar", "OEufs - large"}},
      {{"Sm\xF8rrebr\xF8" "d"}, Windows1252, {"Smorrebrod"}},
      {{"2 \xD7 3 cm, bake at 180 \xB0" "C"}, Windows1252, {"2 x 3 cm, bake at 180 \xF8" "C"}},
      {{"Caf\x8E au lait, d\xD5"
        "abord"}, MacRoman, {"Cafe au lait, d'abord"}},
      // Code page 437 and what reads right today stays as it was.
      {{"STOVE-TOP RICE PUDDING\xFA"}, Mixed, {"STOVE-TOP RICE PUDDING*"}},
      {{"pan\xC4\xC4milk chilled\xC4\xC4" "5"}, Mixed, {"pan--milk chilled--5"}},
      {{"\xC9\xCD\xCD\xCD\xBB", "\xBA Sauce \xBA", "\xC8\xCD\xCD\xCD\xBC"}, Mixed,
       {"+---+", "| Sauce |", "+---+"}},
      {{"CANAP\xE9 BUTTERS"}, Mixed, {"CANAPe BUTTERS"}},
      {{"CHICKEN SAT\x82 WITH PEANUT SAUCE", "pur\x82" "e briefly"}, Mixed,
       {"CHICKEN SATe WITH PEANUT SAUCE", "puree briefly"}},
      {{"BU\xD1UELOS (ELEPHANT EARS)"}, Mixed, {"BUNUELOS (ELEPHANT EARS)"}},
      {{"BIFF \x85 LA LINDSTR\x94M"}, Mixed, {"BIFF a LA LINDSTRoM"}},
      {{"KES\x84KEITTO"}, Mixed, {"KESaKEITTO"}},
      {{"ice cream in 1.5-quart bowl;\xF9" "cut ice cream"}, Mixed,
       {"ice cream in 1.5-quart bowl;*cut ice cream"}},
      {{"too smooth is pretty awful.\xFF" "Add green"}, Mixed,
       {"too smooth is pretty awful. Add green"}},
      {{"Bake at 350\xF8" "F, 3\xAB hours"}, Mixed, {"Bake at 350\xF8" "F, 3 1/2 hours"}},
      {{"Pour at 40\xB0" "C \x82 la carte"}, Mixed, {"Pour at 40\xF8" "C e la carte"}},
      {{"No high byte at all"}, Mixed, {"No high byte at all"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    EXPECT_EQ(ReadingOf(c.lines), c.reading);
    EXPECT_EQ(ReadAsRecipe(c.lines), c.written);
  }
}

TEST(DecidedReading, WeighsEachReadingByItsOwnCharacters) {
  // Windows-1252 wins ties with Mac Roman; Mixed wins every tie it is in.
  struct Case {
    ReadingEvidence evidence;
    ByteReading reading;
  };
  const Case cases[] = {
      {{.Mixed = 0, .Windows1252 = 0, .MacRoman = 0}, Mixed},
      {{.Mixed = 2, .Windows1252 = 2, .MacRoman = 0}, Mixed},
      {{.Mixed = 1, .Windows1252 = 2, .MacRoman = 2}, Windows1252},
      {{.Mixed = 1, .Windows1252 = 2, .MacRoman = 3}, MacRoman},
      {{.Mixed = 3, .Windows1252 = 2, .MacRoman = 3}, Mixed},
  };
  for (const Case& c : cases) EXPECT_EQ(DecidedReading(c.evidence), c.reading);
}

TEST(DecodeSourceLine, ReadsEveryLineInAForcedEncoding) {
  struct Case {
    SourceEncoding encoding;
    std::string source;
    std::string written;
  };
  const Case cases[] = {
      {SourceEncoding::Cp437, "saut\xE9 3\xAB \x82", "saut 3 1/2 e"},
      {SourceEncoding::Windows1252, "saut\xE9 3\xAB \x93" "a\x94", "saute 3<< \"a\""},
      {SourceEncoding::MacRoman, "caf\x8E \xD2" "a\xD3 \xA1", "cafe \"a\" \xF8"},
      {SourceEncoding::Utf8, "caf\xC3\xA9 \xE9t\xE9", "cafe t"},
      // A forced single-byte encoding reads UTF-8 bytes as its own too.
      {SourceEncoding::Windows1252, "caf\xC3\xA9", "cafA(c)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ForcedEncoding = c.encoding;
    EXPECT_EQ(Folded(c.source), c.written);
    // The recipe's evidence plays no part.
    EXPECT_EQ(ReadAsRecipe({c.source}), std::vector<std::string>{c.written});
  }
  ForcedEncoding = SourceEncoding::Auto;
}

TEST(DecodeSourceLine, TakesACombiningAccentAsPartOfItsLetter) {
  const std::int64_t before = LeftOutCharacters;
  // e with a combining grave accent, u with a combining circumflex, and an
  // accent that makes no letter of the table.
  const std::string source = "Cre\xCC\x80me bru\xCC\x82le\xCC\x81" "e, x\xCC\x81";
  EXPECT_EQ(Folded(source), "Creme brulee, x");
  EXPECT_EQ(Shown(source), "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, x");
  EXPECT_EQ(LeftOutCharacters - before, 0);
  // Each letter and its accent are one character of the line's capacity.
  std::string long_line;
  for (int i = 0; i < 60; ++i) long_line += "e\xCC\x81";
  ShortText<50> line;
  DecodeSourceLine(long_line, line);
  EXPECT_EQ(line.Length(), 50u);
}

TEST(DecodeSourceLine, KeepsCharactersWithoutASpellingApart) {
  ForgetLeftOutCharacters();
  ShortText<10> first;
  ShortText<10> second;
  DecodeSourceLine("\xE0\xE2", first);
  DecodeSourceLine("Pasta \xE0", second);
  ASSERT_EQ(first.Length(), 2u);
  EXPECT_NE(first.At(1), first.At(2));
  EXPECT_EQ(second.At(7), first.At(1));
  // The console shows each as itself: alpha, Gamma, and a shade block.
  EXPECT_EQ(Shown("\xE0\xE2"), "\xCE\xB1\xCE\x93");
  EXPECT_EQ(Shown("A \xB1"), "A \xE2\x96\x92");
  EXPECT_EQ(Shown("\xF0\x9F\x8D\xB0 cake"), "\xF0\x9F\x8D\xB0 cake");
  // Both are counted when folded.
  const std::int64_t before = LeftOutCharacters;
  EXPECT_EQ(Folded("\xE0\xE2"), "");
  EXPECT_EQ(LeftOutCharacters - before, 2);
  // Past the codes a recipe has, the rest share one and show as U+FFFD.
  ForgetLeftOutCharacters();
  std::string greek;
  for (char32_t c = 0x03B1; c < 0x03B1 + 24; ++c) greek += Utf8(c);
  ShortText<30> letters;
  DecodeSourceLine(greek, letters);
  ASSERT_EQ(letters.Length(), 24u);
  EXPECT_EQ(letters.At(24), LeftOutCode);
  EXPECT_NE(letters.At(23), LeftOutCode);
  ForgetLeftOutCharacters();
}

}  // namespace
}  // namespace recipelib
