#include "recipelib/ingredient_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "recipelib/measurement_table.h"
#include "recipelib/testing/test_support.h"
#include "recipelib/text_windows.h"

namespace recipelib {
namespace {

using testing::PaddedTo79;

class IngredientColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMeasurementTable();
    InitTextWindows();
  }

  // Fills the Ingredients window with `lines` the way the writers do,
  // normalises it and gives back its lines 1 to lines.size().
  static std::vector<std::string> Normalised(const std::vector<std::string>& lines) {
    ClearWindow(IngredientsWindow);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      WindowLineAt(IngredientsWindow, i + 1) = std::string_view(lines[i]);
    }
    NormaliseIngredients(IngredientsWindow);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      result.emplace_back(WindowLineAt(IngredientsWindow, i + 1).View());
    }
    return result;
  }

  // The lines laid out by the literal steps: each parsed and formatted,
  // then the unit columns 20 down to 13 removed where blank, then column 1
  // while it is blank (at most 79 times).
  static std::vector<std::string> LaidOutColumnByColumn(const std::vector<std::string>& lines) {
    const std::size_t n = lines.size();
    ClearWindow(IngredientsWindow);
    for (std::size_t i = 0; i < n; ++i) {
      WindowLineAt(IngredientsWindow, i + 1) =
          FormatIngredientLine(ParseIngredientLine(std::string_view(lines[i])));
    }
    for (std::size_t column = 20; column >= 13; --column) {
      if (ColumnIsBlank(IngredientsWindow, n, column)) RemoveColumn(IngredientsWindow, n, column);
    }
    for (int removed = 0; removed < 79 && ColumnIsBlank(IngredientsWindow, n, 1); ++removed) {
      RemoveColumn(IngredientsWindow, n, 1);
    }
    std::vector<std::string> laid_out;
    for (std::size_t i = 0; i < n; ++i) {
      laid_out.emplace_back(WindowLineAt(IngredientsWindow, i + 1).View());
    }
    return laid_out;
  }

  // A unit name of the user's, in slot 61 on, for units that the built-in
  // table does not have.
  static void AddUnitName(std::size_t slot, std::string_view name) {
    MeasurementTable.Slots.At(slot).UnitName = name;
    MeasurementTable.UsedCount =
        std::max<std::uint8_t>(MeasurementTable.UsedCount, static_cast<std::uint8_t>(slot));
  }
};

TEST(FractionText, WritesAWholeNumberAndAKitchenFraction) {
  struct Case {
    double q;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "1/2"},
      {1.5, "1 1/2"},
      {0.75, "3/4"},
      {3.7, "3 2/3"},
      {0.2, "1/6"},
      {0.1, "1/8"},
      {12.125, "12 1/8"},
      {0.95, "1"},
      {2.96, "3"},
      {1.05, "1"},
      {0.07, ""},
      {0.075, ""},
      {0.875, "7/8"},
      {2.0 / 3, "2/3"},
      {1.0 / 3, "1/3"},
      {5.0 / 6, "5/6"},
      {0.625, "5/8"},
      {0.375, "3/8"},
      {0.25, "1/4"},
      {1.0 / 6, "1/6"},
      {0.125, "1/8"},
      {4, "4"},
      {999999, "999999"},
      {999999.95, "1000000"},
      {999999.875, "999999 7/8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    EXPECT_EQ(FractionText(c.q), c.text);
  }
}

TEST(FractionText, AFractionalPartEqualToAThresholdFallsToTheNextRow) {
  struct Case {
    double q;
    const char* text;
  };
  const Case cases[] = {
      {0.937, "7/8"},          {0.9371, "1"},  {1.937, "1 7/8"},    {999999.937, "999999 7/8"},
      {999999.938, "1000000"}, {0.854, "5/6"}, {0.8541, "7/8"},     {0.791, "3/4"},
      {0.7911, "5/6"},         {0.708, "2/3"}, {0.7081, "3/4"},     {0.645, "5/8"},
      {0.6451, "2/3"},         {0.562, "1/2"}, {0.5621, "5/8"},     {1.437, "1 3/8"},
      {1.4371, "1 1/2"},       {0.354, "1/3"}, {0.3541, "3/8"},     {0.291, "1/4"},
      {0.2911, "1/3"},         {0.208, "1/6"}, {0.2081, "1/4"},     {0.145, "1/8"},
      {0.1451, "1/6"},         {12.075, "12"}, {12.0751, "12 1/8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    EXPECT_EQ(FractionText(c.q), c.text);
  }
}

TEST(FractionText, ComparesTheExactValueWithTheThresholds) {
  struct Case {
    std::int64_t numerator;
    std::int64_t denominator;
    const char* text;
  };
  const Case cases[] = {
      {4075, 1000, "4"},                     // 4.075: equal to 0.075, the next row
      {750000001, 10000000000, "1/8"},       // 0.0750000001 exceeds 0.075
      {9370000004, 10000000000, "1"},        // 0.9370000004 exceeds 0.937
      {937, 1000, "7/8"},                    // equal to 0.937
      {1, 3, "1/3"},                         // exactly one third
      {83, 40, "2"},                         // 2 3/40: 0.075 exactly
      {7499998, 99999973, "1/8"},            // above 0.075 by less than a billionth
      {5000000, 66666667, ""},               // below 0.075 by less than a billionth
      {999999875, 1000, "999999 7/8"},
      {5, 10, "1/2"},
      {0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    const double q = static_cast<double>(c.numerator) / static_cast<double>(c.denominator);
    EXPECT_EQ(FractionText(q, {.Numerator = c.numerator, .Denominator = c.denominator}), c.text);
  }
  // Without an exact value the floating-point value is judged alone.
  EXPECT_EQ(FractionText(0.5, {}), "1/2");
}

TEST(FractionText, JudgesAFloatingPointValueByItsShortestDecimal) {
  struct Case {
    double q;
    const char* text;
  };
  const Case cases[] = {
      {0.0750000001, "1/8"},
      {0.9370000004, "1"},
      {4.075, "4"},
      {1e-300, ""},
      {1e70, "10000000000000000725314363815292351261583744096465219555182101554790400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    EXPECT_EQ(FractionText(c.q), c.text);
  }
}

TEST_F(IngredientColumnsTest, NormaliseIngredientsWritesTheFractionOfTheValueWritten) {
  const std::vector<std::string> got = Normalised(
      {".0750000001 cup a", ".9370000004 cup b", "4.075 cup c", "1/3 cup d", "2 3/40 cup e"});
  const std::vector<std::string> expected = {"1/8  cup  a", "  1  cup  b", "  4  cup  c",
                                             "1/3  cup  d", "  2  cup  e"};
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], PaddedTo79(expected[i]).View()) << "line " << i + 1;
  }
}

TEST_F(IngredientColumnsTest, NormaliseIngredientsShowsQuantitiesTooSmallForAFractionAsWritten) {
  // Above 0, a whole part of 0 and a fractional part of at most 0.075: the
  // amount as written, trimmed, at most 10 characters. Other quantities
  // keep their rounding.
  const std::vector<std::string> got =
      Normalised({"1/16 ts Mace", "   1/32   tsp salt", ".05 cup a", "0 1/16 cup b",
                  "1/123456789 cup c", "3/16 cup d", "1 1/16 cup e", "0.075 cup f", "0 cup g"});
  const std::vector<std::string> expected = {
      "      1/16  ts   Mace", "      1/32  tsp  salt", "       .05  cup  a",
      "    0 1/16  cup  b",    "1/12345678  cup  c",   "       1/6  cup  d",
      "         1  cup  e",    "     0.075  cup  f",   "            cup  g"};
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], PaddedTo79(expected[i]).View()) << "line " << i + 1;
  }
}

TEST_F(IngredientColumnsTest, FractionTextOfParsedQuantities) {
  struct Case {
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {"12 1/8", "12 1/8"}, {"1 7/8", "1 7/8"}, {"0.875", "7/8"},   {"12.125", "12 1/8"},
      {"2.96", "3"},        {"2 2/3", "2 2/3"}, {"1.937", "1 7/8"}, {"100000.437", "100000 3/8"},
      {"0.075", ""},        {"1 1/16", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FractionText(ParseIngredientLine(c.line).Quantity), c.text);
  }
}

TEST_F(IngredientColumnsTest, FormatIngredientLineLaysOutTheColumns) {
  struct Case {
    const char* line;
    const char* formatted;
  };
  const Case cases[] = {
      {"1 1/2 cups flour, sifted", "     1 1/2  cups      flour, sifted"},
      {"salt", "                      salt"},
      {"4 per_servs", "         4  per_serv"},
      {"0.07 cup sugar", "            cup       sugar"},  // no quantity text
      {"999998 7/8 x y", "999998 7/8  x         y"},
      {"999999 7/8 x y", "                      999999 7/8 x y"},  // above the limit,
      {"2 eggs 12345678901234567890123456789012345678901234567890123456789",
       "         2            eggs 12345678901234567890123456789012345678901234567890123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ShortText<79> got = FormatIngredientLine(ParseIngredientLine(c.line));
    EXPECT_EQ(got, PaddedTo79(c.formatted));
  }
}

TEST_F(IngredientColumnsTest, FormatIngredientLineTakesAnyParsedIngredient) {
  // Records not made by the parser: a quantity text wider than its column
  // pushes the rest right, and a short text gives a short line.
  struct Case {
    ParsedIngredient p;
    const char* formatted;
  };
  const Case cases[] = {
      {{.Quantity = 1e12, .Unit = "cup", .Text = "x"}, "1000000000000  cup    x"},
      {{.Quantity = 2, .Unit = "", .Text = ""}, "         2            "},
      {{.Quantity = 0, .Unit = "tsp", .Text = "salt"}, "            tsp       salt"},
      {{.Quantity = 1e70, .Unit = "cup", .Text = PaddedTo79("x")},
       "10000000000000000725314363815292351261583744096465219555182101554790400  cupx  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formatted);
    EXPECT_EQ(FormatIngredientLine(c.p), c.formatted);
  }
}

TEST_F(IngredientColumnsTest, NormaliseIngredientsAlignsTheColumns) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;  // without their trailing blanks
  };
  const std::string blank(79, ' ');
  const std::string long_text = "2 eggs, beaten with " + std::string(50, 'x');
  const Case cases[] = {
      {"quantities, units, text",
       {"1 1/2 cups flour, sifted", "2 T butter", "salt"},
       {"1 1/2  cups  flour, sifted", "    2  T     butter", "             salt"}},
      {"one-digit quantities", {"1 cup milk", "2 eggs"}, {"1  cup  milk", "2       eggs"}},
      {"no units", {"2 eggs", "3 apples"}, {"2    eggs", "3    apples"}},
      {"no quantities, no units", {"salt", "pepper"}, {"salt", "pepper"}},
      {"units, no quantities", {"cup milk", "salt"}, {"cup  milk", "     salt"}},
      {"a blank line does not hold a column",
       {"1 cup milk", blank, "2 eggs"},
       {"1  cup  milk", "", "2       eggs"}},
      {"the longest unit sets the width",
       {"1 per_serv x", "2 tsp y"},
       {"1  per_serv  x", "2  tsp       y"}},
      {"text cut to 57 characters", {long_text}, {"2    " + long_text.substr(2, 57)}},
      {"a degree sign is not blank",
       {"\xF8"
        "F oven"},
       {"\xF8"
        "F oven"}},
      {"rejected quantity",
       {"1234567 beans", "2 cups rice"},
       {"         1234567 beans", "2  cups  rice"}},
      // Nothing left in any column: the front squeeze ends with blank lines.
      {"every line blank", {"0", "."}, {"", ""}},
      {"only control characters left", {"0", "\x0A"}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> got = Normalised(c.lines);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], PaddedTo79(c.expected[i]).View()) << "line " << i + 1;
    }
  }
}

TEST_F(IngredientColumnsTest, SqueezesAsRemovingOneColumnAtATimeDoes) {
  const std::vector<std::vector<std::string>> windows = {
      {"1 1/2 cups flour, sifted", "2 T butter", "salt"},
      {"1 per_servs a", "3/4 t b", "12 1/8 x c", "", "100 gallons d"},
      {"cups", "tsp", "T"},
      {"999998 7/8 oz e", "1/8 f"},
      {"1234567890123 beans", "ø", "1 cup	milk", "  .5   tsp   salt  "},
      {"0", "1  x"},
  };
  for (const std::vector<std::string>& lines : windows) {
    SCOPED_TRACE(lines.front());
    const std::vector<std::string> expected = LaidOutColumnByColumn(lines);
    EXPECT_EQ(Normalised(lines), expected);
  }
}

// Control characters count as blank columns: the squeezes take them out
// where every other line is blank too, also in the middle of a unit and at
// the front of a text; a unit column between two kept ones can go.
TEST_F(IngredientColumnsTest, SqueezesControlCharactersAsRemovingOneColumnAtATimeDoes) {
  AddUnitName(61, "a\x01b");  // a blank column inside the unit
  AddUnitName(62, "\x01z");   // one in front of it
  AddUnitName(63, "abcdefgh");
  const std::vector<std::vector<std::string>> windows = {
      {"\x01salt", "\x02pepper"},
      {"\x01salt", "pepper"},
      {"1 a\x01b food"},
      {"a\x01b food", "\x01z drink"},
      {"\x01z drink"},
      {"2 a\x01b x", "1 cup y"},
      {"abcdefgh", "x"},
      {"\x03", "\x04\x05"},
      {"0", ".", ""},
      {"", "", "salt"},
      {"\t1 cup", " \x7F"},
      {"1 cup 123456789012345678901234567890123456789012345678901234567890"},
      {"\x01\x01\x01 x", "\x01 y"},
  };
  for (const std::vector<std::string>& lines : windows) {
    SCOPED_TRACE(lines.front());
    EXPECT_EQ(Normalised(lines), LaidOutColumnByColumn(lines));
  }
}

// The fields of the line that ReadJoinedIngredientFields reads straight from
// its parts are those that the full reading of the joined line gives; and
// the common shapes are read straight.
// The fields of two readings of the same line are the same.
void ExpectSameFields(const IngredientFields& straight, const IngredientFields& full) {
  EXPECT_EQ(std::string_view(straight.Front.data(), 12), std::string_view(full.Front.data(), 12));
  EXPECT_EQ(straight.QuantityLength, full.QuantityLength);
  EXPECT_EQ(std::string_view(straight.Unit.data(), 8), std::string_view(full.Unit.data(), 8));
  EXPECT_EQ(straight.UnitLength, full.UnitLength);
  EXPECT_EQ(std::string_view(straight.Text, straight.TextLength),
            std::string_view(full.Text, full.TextLength));
}

TEST_F(IngredientColumnsTest, ReadsJoinedFieldsAsTheJoinedLine) {
  struct Case {
    std::string amount;
    std::string unit;
    std::string text;
    bool straight;  // read straight from the parts
  };
  const Case cases[] = {
      {"      1", "cup", "Flour", true},
      {"    1/2", "tbl", "Butter, soft", true},
      {"  1 1/2", "carton", "Cream", true},
      {"      1", "C", "Milk", true},          // no unit: stays in the text
      {"      1", "slice", "bread", true},
      {"      1", "slice", "", true},
      {"       ", " ", "Salt", true},
      {"      4", " ", "Eggs", true},
      {"      2", "", "cups sugar", true},      // the unit is the text's first word
      {"      2", "", "tsp. salt", true},
      {"      2", "", "cans", true},
      {"      2", "", "per_servs x", true},
      {"      3", "lb", "beef      ", true},    // the left column's trailing blanks
      {"      1", "x", "  two leading blanks", true},
      {"      0", "cup", "water", true},        // a quantity of 0 is taken away
      {"    0/3", "cup", "x", true},
      {"    3/2", "", "", true},
      {"    7/8", "", "", true},
      {"      1", "", "", true},
      {"", "", "", true},
      {"1/2    ", "cup", "x", true},
      {" 1  1/2", "cup", "x", true},
      {"  99999", "", "", true},
      {" 999999", "cup", "rice", true},
      {"      1", "\t", "tab", true},
      {"      1", "cup", "-1 thing", true},
      {"      1", "cup", "7-Up", true},
      {"   2/16", "", "", true},
      {"  1 2/3", "", "", true},
      {"  5 6/6", "", "", true},
      // Shapes that the full reading handles.
      {"  1/999", "", "", false},               // too small: shown as written
      {"      2", "", "1/2 cups", false},      // the quantity goes on in the text
      {"      1", "", "7-Up", false},
      {"      2", "1/", "x", false},
      {"      1", "cup", "two  blanks", false},
      {"1234567", "", "", false},               // above the limit
      {"    1/0", "cup", "x", false},           // no value
      {"   1/2/", "", "", false},
      {"    1 2", "", "", false},
      {"    1.5", "cup", "milk", false},
      {"      .", "", "", false},
      {"    /2", "", "", false},
      {"    a 1", "", "", false},
      {"  1 1 1", "", "", false},
      {"  1-2", "", "", false},
      {"  1 1/2 ", "", "", false},              // longer than an amount
      {"      1", "a b", "x", false},
      {"      1", "cup", std::string(70, 'x'), false},  // the joined line is cut
  };
  PrepareUnitLookup();
  for (const Case& c : cases) {
    const std::string unit_field = c.unit + std::string(6 - std::min<std::size_t>(6, c.unit.size()), ' ');
    const std::string joined = c.amount + "  " + unit_field + "  " + c.text;
    SCOPED_TRACE("'" + joined + "'");
    WindowLine line = std::string_view(joined);
    IngredientFields full;
    ReadIngredientFields(line, full);
    WindowLine room;
    IngredientFields straight;
    const bool read = ReadJoinedIngredientFields(c.amount, c.unit, c.text, room, straight);
    EXPECT_EQ(read, c.straight);
    if (read) ExpectSameFields(straight, full);
  }
}

TEST_F(IngredientColumnsTest, ReadsCommonLinesStraightAsTheFullReadingDoes) {
  // Whole lines, padded or not: those of a common shape are read straight,
  // with the fields of the full reading; the others are left to it.
  struct Case {
    std::string line;
    bool straight;
  };
  const std::vector<Case> cases = {
      {"1 1/2 cups flour", true},
      {" 1 1/2 cups flour" + std::string(40, ' '), true},  // a leading blank, padding
      {"2 tsp baking powder", true},
      {"1/2 tsp salt", true},
      {"3 large eggs", true},
      {"2 Tbl butter, melted", true},
      {"Filling of your choice", true},  // no amount
      {" Filling of your choice", true},
      {"2", true},                        // no text
      {"1  1/2   cups  flour", false},    // two blanks in the text
      {"1 1/2  cups flour", true},        // two blanks in the amount only
      {"2eggs", false},                   // no blank between amount and text
      {"1.5 cups milk", false},           // an amount that is not a plain count
      {"12 1/2 oz cheese", true},
      {"123 1/2 oz cheese", false},       // more than seven quantity characters
      {"1-2 eggs", false},
      {"2 1/2", true},
      {"", true},
      {"      ", true},
      {"1 cup " + std::string(70, 'x'), false},  // the joined line would be cut
  };
  PrepareUnitLookup();
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.line + "'");
    const WindowLine line = std::string_view(c.line);
    WindowLine full_line = line;
    IngredientFields full;
    ReadIngredientFields(full_line, full);
    IngredientFields straight;
    const bool read = ReadIngredientFieldsStraight(line, straight);
    EXPECT_EQ(read, c.straight);
    if (read) ExpectSameFields(straight, full);
  }
}

// A group's lines laid out one by one come out as the whole group laid
// out, the empty ones as 79 blanks: with the layout found from the fields
// of the other lines only, and with it found from all of them, the empty
// ones given cleared fields.
TEST_F(IngredientColumnsTest, LaysOutAGroupLineByLineWithOrWithoutItsEmptyLines) {
  const std::vector<std::string> lines = {"1 1/2 cups flour", "", "2 T butter", "", "", "salt"};
  std::vector<WindowLine> texts(lines.size());
  std::vector<IngredientFields> all_fields(lines.size());
  std::vector<IngredientFields> used_fields;
  PrepareUnitLookup();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      ClearIngredientFields(all_fields[i]);
      continue;
    }
    texts[i] = std::string_view(lines[i]);
    ReadIngredientFields(texts[i], all_fields[i]);
    used_fields.push_back(all_fields[i]);
  }
  const std::vector<std::string> expected = Normalised(lines);
  for (const bool with_empty : {false, true}) {
    SCOPED_TRACE(with_empty ? "layout of all lines" : "layout of the used lines");
    const IngredientGroupLayout layout =
        GroupLayoutOf(with_empty ? std::span<const IngredientFields>(all_fields)
                                 : std::span<const IngredientFields>(used_fields));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      WindowLine laid_out;
      WriteLaidOutLine(all_fields[i], layout, laid_out);
      EXPECT_EQ(laid_out.View(), expected[i]);
      char out[79 + 1];
      out[79] = '#';
      WriteLaidOutLine(all_fields[i], layout, out);
      EXPECT_EQ(std::string_view(out, 79), expected[i]);
      EXPECT_EQ(out[79], '#');
    }
  }
  EXPECT_EQ(expected[1], BlankLine.View());
}

TEST_F(IngredientColumnsTest, NormaliseIngredientsLeavesLinesAfterTheLastUsedOne) {
  ClearWindow(IngredientsWindow);
  WindowLineAt(IngredientsWindow, 1) = "2 eggs";
  NormaliseIngredients(IngredientsWindow);
  EXPECT_EQ(WindowLineAt(IngredientsWindow, 1), PaddedTo79("2    eggs"));
  EXPECT_EQ(LastUsedLine(IngredientsWindow), 1);

  ClearWindow(IngredientsWindow);
  NormaliseIngredients(IngredientsWindow);
  for (std::size_t number = 1; number <= 50; ++number) {
    EXPECT_EQ(WindowLineAt(IngredientsWindow, number), BlankLine) << number;
  }
}

TEST_F(IngredientColumnsTest, ColumnIsBlankAndRemoveColumnWorkOnLines1ToN) {
  ClearWindow(IngredientsWindow);
  WindowLineAt(IngredientsWindow, 1) = PaddedTo79(" a\tb");
  WindowLineAt(IngredientsWindow, 2) = PaddedTo79("  cd");
  WindowLineAt(IngredientsWindow, 3) = PaddedTo79("xyz");
  EXPECT_TRUE(ColumnIsBlank(IngredientsWindow, 2, 1));
  EXPECT_FALSE(ColumnIsBlank(IngredientsWindow, 3, 1));  // line 3 counts
  EXPECT_FALSE(ColumnIsBlank(IngredientsWindow, 2, 2));
  EXPECT_TRUE(ColumnIsBlank(IngredientsWindow, 1, 3));  // a tab is blank
  RemoveColumn(IngredientsWindow, 2, 1);
  EXPECT_EQ(WindowLineAt(IngredientsWindow, 1), PaddedTo79("a\tb"));
  EXPECT_EQ(WindowLineAt(IngredientsWindow, 2), PaddedTo79(" cd"));
  EXPECT_EQ(WindowLineAt(IngredientsWindow, 3), PaddedTo79("xyz"));
  EXPECT_EQ(WindowLineAt(IngredientsWindow, 1).Length(), 79u);
}

TEST_F(IngredientColumnsTest, NormaliseIngredientLinesLaysOutGroupsOf50) {
  std::vector<std::string> lines(60, "2 eggs");
  lines[0] = "1 1/2 cups flour";
  lines[55] = "3 apples";
  std::vector<WindowLine> list;
  for (const std::string& line : lines) list.emplace_back(PaddedTo79(line));

  NormaliseIngredientLines(list);

  const std::vector<std::string> first(lines.begin(), lines.begin() + 50);
  const std::vector<std::string> second(lines.begin() + 50, lines.end());
  const std::vector<std::string> first_expected = Normalised(first);
  const std::vector<std::string> second_expected = Normalised(second);
  EXPECT_EQ(first_expected[1], PaddedTo79("    2        eggs").View());
  EXPECT_EQ(second_expected[0], PaddedTo79("2    eggs").View());
  for (std::size_t i = 0; i < 60; ++i) {
    const std::string& expected = i < 50 ? first_expected[i] : second_expected[i - 50];
    EXPECT_EQ(list[i], expected) << "line " << i + 1;
  }
}

TEST_F(IngredientColumnsTest, NormaliseIngredientLinesEndsEachGroupAtItsLastUsedLine) {
  // Blank lines at the end of a group are left as they are; one among used
  // lines is laid out with them, as a window would lay it out.
  std::vector<WindowLine> list(53, PaddedTo79("2 cups rice"));
  list[10] = BlankLine;
  list[48] = BlankLine;
  list[49] = BlankLine;
  list[50] = BlankLine;
  list[52] = PaddedTo79("salt");
  NormaliseIngredientLines(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i + 1);
    if (i == 10 || (i >= 48 && i <= 50)) {
      EXPECT_EQ(list[i], BlankLine);
    } else {
      EXPECT_EQ(list[i], PaddedTo79(i == 52 ? "         salt" : "2  cups  rice"));
    }
  }
}

TEST_F(IngredientColumnsTest, NormaliseIngredientLinesOfAShortList) {
  std::vector<WindowLine> list = {PaddedTo79("1 cup milk"), PaddedTo79("2 eggs"), BlankLine};
  NormaliseIngredientLines(list);
  EXPECT_EQ(list[0], PaddedTo79("1  cup  milk"));
  EXPECT_EQ(list[1], PaddedTo79("2       eggs"));
  EXPECT_EQ(list[2], BlankLine);
  std::vector<WindowLine> empty;
  NormaliseIngredientLines(empty);
}

}  // namespace
}  // namespace recipelib
