#include "recipelib/ingredient_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recipelib/measurement_table.h"
#include "recipelib/testing/test_support.h"
#include "recipelib/text_windows.h"

namespace recipelib {
namespace {

using testing::PaddedTo79;

class IngredientParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMeasurementTable();
    InitTextWindows();
  }
};

struct LineCase {
  const char* line;
  double quantity;
  const char* unit;
  const char* text;
};

void ExpectParsed(const LineCase& c) {
  SCOPED_TRACE(c.line);
  const ParsedIngredient got = ParseIngredientLine(c.line);
  EXPECT_DOUBLE_EQ(got.Quantity, c.quantity);
  EXPECT_EQ(got.Unit, c.unit);
  EXPECT_EQ(got.Text, PaddedTo79(c.text));
  EXPECT_EQ(got.Text.Length(), 79u);
}

TEST_F(IngredientParserTest, SplitsQuantityUnitAndText) {
  const LineCase cases[] = {
      {"1 1/2 cups flour, sifted", 1.5, "cups", "flour, sifted"},
      {"2  T   butter", 2, "T", "butter"},  // runs of blanks collapse first
      {"   2 eggs", 2, "", "eggs"},
      {"1/2 tsp salt", 0.5, "tsp", "salt"},
      {"3/4 cup", 0.75, "cup", ""},
      {"2 cans tomatoes", 2, "cans", "tomatoes"},
      {"3 Tbl sugar", 3, "", "Tbl sugar"},  // case matters
      {"1 TSP salt", 1, "", "TSP salt"},
      {"1 Cup milk", 1, "", "Cup milk"},
      {"1 T sugar", 1, "T", "sugar"},  // "T" and "t" are two units
      {"1 t sugar", 1, "t", "sugar"},
      {"4 per_servs", 4, "per_serv", ""},  // the plural is cut to 8
      {"2 cloves garlic", 2, "cloves", "garlic"},
      {"1 clove garlic", 1, "clove", "garlic"},
      {"1 gal milk", 1, "gal", "milk"},
      {"3 gallons water", 3, "gallons", "water"},
      {"2 cupful sugar", 2, "", "cupful sugar"},  // whole words only
      {"1 head lettuce", 1, "", "head lettuce"},  // "head " holds a blank
      {"2 heads garlic", 2, "", "heads garlic"},
      {"salt", 0, "", "salt"},
      {"cup of tea", 0, "cup", "of tea"},  // a unit without a quantity
      {"", 0, "", ""},
      {"      ", 0, "", ""},
      {"1.5 cups milk", 1.5, "cups", "milk"},
      {".5 cup", 0.5, "cup", ""},
      {"5.", 5, "", ""},
      {".", 0, "", ""},  // reads as 0, not rejected: the point goes
      {"0 eggs", 0, "", "eggs"},
      {"999999 grains rice", 999999, "", "grains rice"},
      {"1/2/3 cup", 1.0 / 999, "cup", ""},
      {"7-Up soda", 7, "", "-Up soda"},
      {"100000 1/2 cups", 100000.5, "cups", ""},
      // Only 12 quantity characters are taken; the rest stays text.
      {"0.5000000000001 cup", 0.5, "", "001 cup"},
  };
  for (const LineCase& c : cases) ExpectParsed(c);
}

TEST_F(IngredientParserTest, PutsARejectedQuantityBackAsItStood) {
  const LineCase cases[] = {
      {"1234567", 0, "", "1234567"},
      {"1234567 beans", 0, "", "1234567 beans"},  // the blank stays
      {"1234567 cups beans", 0, "", "1234567 cups beans"},
      {"1234567890123 beans", 0, "", "1234567890123 beans"},
      {"1000000", 0, "", "1000000"},
      {"1.2.3 cups", 0, "", "1.2.3 cups"},
      {"2 3 eggs", 0, "", "2 3 eggs"},
      // A fraction without a value: zero denominator, no numerator.
      {"1/0 cup", 0, "", "1/0 cup"},
      {"2 3/0 cups milk", 0, "", "2 3/0 cups milk"},
      {"1/2 0 eggs", 0, "", "1/2 0 eggs"},
      {"1/2 3 oz cheese", 0, "", "1/2 3 oz cheese"},
      {"/2 cup", 0, "", "/2 cup"},
  };
  for (const LineCase& c : cases) ExpectParsed(c);
}

TEST_F(IngredientParserTest, DropsAFullStopRightBehindAUnit) {
  const LineCase cases[] = {
      {"1 tsp. salt", 1, "tsp", "salt"},
      {"2 cups. flour", 2, "cups", "flour"},
      {"1 T. butter", 1, "T", "butter"},
      {"1 oz.", 1, "oz", ""},
      {"1 tsp.. salt", 1, "", "tsp.. salt"},  // one full stop only
      {"1 Tbl. sugar", 1, "", "Tbl. sugar"},
      {"1 . salt", 0, "", "1 . salt"},  // "1 ." is an unreadable quantity
      {"2 x. eggs", 2, "x", "eggs"},
  };
  for (const LineCase& c : cases) ExpectParsed(c);
}

TEST_F(IngredientParserTest, LooksOnlyAtTheSlotsInUse) {
  MeasurementTable.Slots.At(61).UnitName = "bowl";
  ExpectParsed({"1 bowl rice", 1, "", "bowl rice"});
  MeasurementTable.UsedCount = 61;
  ExpectParsed({"1 bowl rice", 1, "bowl", "rice"});
  ExpectParsed({"2 bowls rice", 2, "bowls", "rice"});
}

TEST_F(IngredientParserTest, CollapsesBlankRunsWhereverTheyStand) {
  const std::string full(79, 'a');
  const std::string full_words = "2 " + std::string(77, 'b');
  const std::string full_words_text = full_words.substr(2);
  const LineCase cases[] = {
      {"       1  cup       flour   sifted  ", 1, "cup", "flour sifted"},
      {"1234567  cups", 0, "", "1234567 cups"},
      {"a b  c   d    e     f      g       h        i", 0, "", "a b c d e f g h i"},
      {"ab     cd      ef       gh        ij", 0, "", "ab cd ef gh ij"},
      {"\t 2 \t  tsp", 0, "", "\t 2 \t tsp"},  // a tab is no blank
      {"3 \x01  oz", 3, "", "\x01 oz"},
      {"\xF8  \xF8\xF8  x", 0, "", "\xF8 \xF8\xF8 x"},
      // A line that fills all 79 characters has no blank behind its last
      // word, so that word is no unit.
      {full.c_str(), 0, "", full.c_str()},
      {full_words.c_str(), 2, "", full_words_text.c_str()},
      {"2 cups", 2, "cups", ""},
  };
  for (const LineCase& c : cases) ExpectParsed(c);
}

// Runs of blanks and leading and trailing blanks at every place of a line,
// across and within the blocks of sixteen characters that the collapse
// looks at together: the text is the words one blank apart.
TEST_F(IngredientParserTest, CollapsesBlanksAtEveryPlaceOfTheLine) {
  for (std::size_t length = 1; length <= 79; ++length) {
    for (std::size_t lead = 0; lead < 18 && lead < length; ++lead) {
      for (std::size_t run = 2; run <= 3; ++run) {
        for (std::size_t at = lead; at + run <= length; at += 5) {
          // q's (no unit) with `lead` blanks in front, a run of blanks at `at`, and
          // blanks from a quarter of the way after it to the end.
          std::string line(length, 'q');
          std::fill_n(line.begin(), lead, ' ');
          std::fill_n(line.begin() + static_cast<long>(at), run, ' ');
          const std::size_t tail = at + run + (length - at - run) / 4 * 3;
          std::fill(line.begin() + static_cast<long>(tail), line.end(), ' ');
          std::string expected;
          for (const char c : line) {
            if (c == ' ' && (expected.empty() || expected.back() == ' ')) continue;
            expected.push_back(c);
          }
          while (!expected.empty() && expected.back() == ' ') expected.pop_back();
          SCOPED_TRACE("'" + line + "'");
          EXPECT_EQ(ParseIngredientLine(std::string_view(line)).Text, PaddedTo79(expected));
        }
      }
    }
  }
}

TEST_F(IngredientParserTest, TakesAQuantityThatRunsIntoTheBlanksBehindIt) {
  const LineCase cases[] = {
      {"5", 5, "", ""},
      {"1 1/2", 1.5, "", ""},
      {"123456789012", 0, "", "123456789012"},  // above the limit
      // Twelve quantity characters end the quantity even before a blank:
      // the text then begins with that blank, and there is no first word.
      {"1/2 1/2 1/22 cups", 1.0 / 999, "", " cups"},
      {"1/2 1/2 1/2 cups", 1.0 / 999, "cups", ""},
  };
  for (const LineCase& c : cases) ExpectParsed(c);
}

TEST_F(IngredientParserTest, FollowsChangesToTheMeasurementTable) {
  ExpectParsed({"1 cup milk", 1, "cup", "milk"});
  MeasurementTable.Slots.At(11).UnitName = "mug";
  ExpectParsed({"1 cup milk", 1, "", "cup milk"});
  ExpectParsed({"2 mugs milk", 2, "mugs", "milk"});

  // A name with "s" anywhere in the table wins over a name alone: "as."
  // is the name "a" with "s" and a full stop before it is the name "as.".
  MeasurementTable.Slots.At(61).UnitName = "as.";
  MeasurementTable.UsedCount = 61;
  ExpectParsed({"1 as. x", 1, "as.", "x"});
  MeasurementTable.Slots.At(62).UnitName = "a";
  MeasurementTable.UsedCount = 62;
  ExpectParsed({"1 as. x", 1, "as", "x"});
}

// MayNameUnit rules out only words that name no unit: every name of the
// table with and without its "s" and full stop may name one, also with an
// empty slot among those in use, which makes "s" a unit.
TEST_F(IngredientParserTest, MayNameUnitRulesOutOnlyWordsThatNameNone) {
  const auto check = [](const std::vector<std::string>& words) {
    PrepareUnitLookup();
    for (const std::string& word : words) {
      SCOPED_TRACE("'" + word + "'");
      if (!UnitNamedBy(word).Empty()) {
        EXPECT_TRUE(MayNameUnit(word));
      }
    }
  };
  std::vector<std::string> words = {"", "s", "s.", ".", "x", "xs", "eggs", "Cup", "cupss"};
  for (std::size_t slot = 1; slot <= MeasurementTable.UsedCount; ++slot) {
    const std::string name(MeasurementTable.Slots.At(slot).UnitName.View());
    for (const char* end : {"", "s", ".", "s."}) words.push_back(name + end);
  }
  check(words);
  // No name begins with "a" or "z"; none of 1 character with "s".
  EXPECT_FALSE(MayNameUnit("apples"));
  EXPECT_FALSE(MayNameUnit("zest"));
  EXPECT_FALSE(MayNameUnit("s"));
  MeasurementTable.Slots.At(62).UnitName = "q";  // slot 61 stays empty
  MeasurementTable.UsedCount = 62;
  words.push_back("qs.");
  check(words);
  EXPECT_EQ(UnitNamedBy("s"), "s");
  EXPECT_TRUE(MayNameUnit("s"));
}

TEST(ClassifyQuantity, GivesTheClassWithItsCodeCharacter) {
  struct Case {
    const char* text;
    QuantityClass expected;
    char code;
  };
  const Case cases[] = {
      {"1 1/2", QuantityClass::FractionQuantity, '*'},
      {"1.5/2", QuantityClass::FractionQuantity, '*'},
      {"1.5", QuantityClass::DecimalQuantity, ')'},
      {"12", QuantityClass::WholeQuantity, '+'},
      {"2 3", QuantityClass::WholeQuantity, '+'},
      {"", QuantityClass::NoQuantity, ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ClassifyQuantity(c.text), c.expected);
    EXPECT_EQ(static_cast<char>(ClassifyQuantity(c.text)), c.code);
  }
}

TEST(ReadFraction, ReadsMixedFractions) {
  struct Case {
    const char* text;
    double value;
    bool has_value;
  };
  const Case cases[] = {
      {"2 3/4", 2.75, true},    {"3/4", 0.75, true},        {"1 1/3", 1 + 1.0 / 3, true},
      {"12 1/8", 12.125, true}, {"1/2/3", 1.0 / 999, true},  // unreadable denominator: 999
      {"1/", 1.0 / 999, true},  {"x 1/2", 0.5, true},        // unreadable whole part: 0
      {"1.5 1/2", 2, true},                                  // the whole part is a decimal reading
      {"0/5", 0, true},         {"1/0", 0, false},           // zero denominator
      {"2 3/0", 0, false},      {"1/2 0", 0, false},        {"/2", 0, false},  // no numerator
      {"1/2 3", 0, false},      {"1.5/2", 0, false},  // the numerator is a whole number
      {"5", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FractionReading got = ReadFraction(c.text);
    EXPECT_DOUBLE_EQ(got.Value, c.value);
    EXPECT_EQ(got.HasValue, c.has_value);
    EXPECT_DOUBLE_EQ(ParseFraction(c.text), c.value);
  }
}

TEST(ReadIngredientLine, KeepsTheQuantityExactlyAsWritten) {
  struct Case {
    const char* line;
    std::int64_t numerator;
    std::int64_t denominator;
  };
  const Case cases[] = {
      {"4.075 cups water", 4075, 1000},
      {"0.0750000001 cup", 750000001, 10000000000},
      {"12 cups", 12, 1},
      {"1 1/3 cup", 4, 3},                // 1 + 1/3 over one denominator
      {"2.5 1/2 cup", 60, 20},            // a decimal whole part
      {"1/2/3 cup", 1, 999},              // an unreadable denominator counts 999
      {"1234567 beans", 0, 0},            // rejected: no quantity
      {"salt", 0, 0},
  };
  PrepareUnitLookup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    IngredientReading reading;
    ReadIngredientLine(c.line, reading);
    EXPECT_EQ(reading.Exact.Numerator, c.numerator);
    EXPECT_EQ(reading.Exact.Denominator, c.denominator);
  }
}

}  // namespace
}  // namespace recipelib
