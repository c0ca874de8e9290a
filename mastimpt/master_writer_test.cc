#include "mastimpt/master_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "mastimpt/master_reader.h"
#include "recipelib/ingredient_columns.h"
#include "recipelib/ingredient_parser.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

class MasterWriter : public ::testing::Test {
 protected:
  void SetUp() override { InitMasterConverter(); }
};

// The line that a column taken apart (its first character a blank) joins
// into when its fields are put side by side: the amount (characters 1 to 7
// as they stand), two blanks, `unit` filled with blanks to 6, two blanks
// and the text from character 12 on.
std::string JoinedColumn(std::string_view column, std::string_view unit) {
  std::string line(recipelib::SubText(column, 1, 7));
  line += "  ";
  line += unit;
  line.append(6 - std::min<std::size_t>(unit.size(), 6), ' ');
  line += "  ";
  line += recipelib::SubText(column, 12, column.size());
  return line;
}

// Every ingredient column of the corpus that ReadJoinedIngredientFields
// reads straight from its amount, unit and text gives the fields that
// parsing the line they join into gives.
TEST_F(MasterWriter, ReadsCorpusColumnsStraightAsTheirRebuiltLines) {
  const std::string corpus = recipelib::testing::CorpusDirectory();
  if (corpus.empty()) GTEST_SKIP() << "the Meal-Master corpus is not there";
  recipelib::PrepareUnitLookup();
  std::size_t columns = 0;
  std::size_t straight = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().filename() == "SOURCES.md") continue;
    const std::string bytes = recipelib::testing::ReadFileBytes(entry.path().string());
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
      std::string_view line = rest.substr(0, std::min<std::size_t>(end, 100));
      rest.remove_prefix(std::min(end + 1, rest.size()));
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      for (const std::string_view column :
           {line.substr(0, 39), line.size() > 41 ? line.substr(41) : std::string_view()}) {
        if (column.empty() || column.front() != ' ') continue;
        ++columns;
        // The unit as the writer takes it: characters 9 and 10 without
        // their first blank, a unit code made its name.
        ShortText<6> unit = recipelib::SubText(column, 9, 2);
        if (unit.Length() == 2 && unit.At(2) == ' ' && unit.At(1) != ' ') {
          unit.Truncate(1);
        } else if (!unit.Empty() && unit.At(1) == ' ') {
          recipelib::DeleteText(unit, 1, 1);
        }
        LookUpUnitCode(unit);
        recipelib::WindowLine room;
        recipelib::IngredientFields read;
        if (!recipelib::ReadJoinedIngredientFields(recipelib::SubText(column, 1, 7), unit.View(),
                                                   recipelib::SubText(column, 12, column.size()),
                                                   room, read)) {
          continue;
        }
        ++straight;
        const std::string joined = JoinedColumn(column, unit.View());
        recipelib::WindowLine rebuilt = std::string_view(joined);
        recipelib::IngredientFields parsed;
        recipelib::ReadIngredientFields(rebuilt, parsed);
        const auto same = [](const recipelib::IngredientFields& a,
                             const recipelib::IngredientFields& b) {
          return a.Front == b.Front && a.QuantityLength == b.QuantityLength &&
                 a.Unit == b.Unit && a.UnitLength == b.UnitLength &&
                 std::string_view(a.Text, a.TextLength) == std::string_view(b.Text, b.TextLength);
        };
        ASSERT_TRUE(same(read, parsed)) << entry.path() << ": '" << column << "'";
      }
    }
  }
  // Most ingredient columns have a common shape (the columns counted here
  // include the preparation lines that begin with a blank).
  EXPECT_GT(straight, columns / 4);
}

TEST_F(MasterWriter, ClearsLinesOfOneRepeatedCharacter) {
  struct Case { const char* line; const char* left; };
  const Case cases[] = {
      {"-----", ""}, {"==", ""}, {"MMMMM", ""}, {"aaaa", ""}, {"-", "-"},
      {"x", "x"},    {"", ""},   {"-----x", "-----x"},         {"ab", "ab"},
      {"a--", "a--"},
      // Numbers are no rules: a calorie count, a time.
      {"44", "44"},  {"0000", "0000"}, {"  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string_view line = c.line;
    ClearUniformLine(line);
    EXPECT_EQ(line, c.left);
  }
}

// The fields a column gives, as the layout shows them: the quantity text,
// the unit and the text.
struct ColumnFields {
  std::string quantity;
  std::string unit;
  std::string text;
};

ColumnFields FieldsOf(std::string_view column, bool sub_heading = false) {
  recipelib::WindowLine line;
  recipelib::IngredientFields fields;
  ReadIngredientColumn(column, sub_heading, line, fields);
  std::string quantity(fields.Front.data(), 10);
  quantity.erase(0, quantity.find_first_not_of(' ') == std::string::npos
                        ? quantity.size()
                        : quantity.find_first_not_of(' '));
  return {quantity, std::string(fields.Unit.data(), fields.UnitLength),
          std::string(fields.Text, fields.TextLength)};
}

TEST_F(MasterWriter, ReadsIngredientFieldsFromTheirColumns) {
  struct Case { const char* column; const char* quantity; const char* unit; const char* text; };
  const Case cases[] = {
      // Real columns: the amount alone is the quantity, the text stays whole.
      {"      1    8-inch graham cracker pie", "1", "", "8-inch graham cracker pie"},
      {"      1    4/5qt bottle champagne chill", "1", "", "4/5qt bottle champagne chill"},
      {"           7-Up", "", "", "7-Up"},
      {"      7 oz 7-Up", "7", "oz", "7-Up"},
      {"  2 1/2    8-oz packages", "2 1/2", "", "8-oz packages"},
      {"      4    8-oz packages cream cheese,", "4", "", "8-oz packages cream cheese,"},
      {"   1/16 ts Mace", "1/16", "t", "Mace"},
      {"    3/4 c  Warm milk  (110\xF8 to 115\xF8" "F)", "3/4", "cup",
       "Warm milk (110\xF8 to 115\xF8" "F)"},
      // A blank amount lets the text give the quantity, and a blank unit
      // field the unit.
      {"           2 C. graham cracker crumbs", "2", "", "C. graham cracker crumbs"},
      {"           1 1/2 cups hot water", "1 1/2", "cups", "hot water"},
      {"           1 POUND LOAF", "1", "", "POUND LOAF"},
      {"           2-3 cloves", "", "", "2-3 cloves"},
      {"      2    cups flour", "2", "cups", "flour"},
      {"      2 c  cups flour", "2", "cup", "cups flour"},  // the unit field wins
      // An amount that is no quantity stands in front of the text.
      {"    1-2 tb Margarine", "", "tbl", "1-2 Margarine"},
      {"   8-10    slices French bread,", "", "", "8-10 slices French bread,"},
      {"      1 ds White Pepper", "1", "ds", "White Pepper"},  // a code kept as it is
      {"    1.5 c  Milk", "1 1/2", "cup", "Milk"},
      {"      0 c  Water", "", "cup", "Water"},
      {"      1 c  Flour,   sifted  ", "1", "cup", "Flour, sifted"},  // blanks collapsed
      {"        sm Onions", "", "small", "Onions"},
      {"      1", "1", "", ""},
      {"       ", "", "", ""},
      // A column not taken apart is read as the normaliser reads a line.
      {"1 1/2 cups flour", "1 1/2", "cups", "flour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const ColumnFields got = FieldsOf(c.column);
    EXPECT_EQ(got.quantity, c.quantity);
    EXPECT_EQ(got.unit, c.unit);
    EXPECT_EQ(got.text, c.text);
  }
}

TEST_F(MasterWriter, ReadsSubHeadingsAsTextAlone) {
  for (const char* heading : {"1 POUND LOAF", "1 1/2 POUND LOAF", "2 cups  FILLING", "SAUCE"}) {
    SCOPED_TRACE(heading);
    const ColumnFields got = FieldsOf(heading, true);
    EXPECT_EQ(got.quantity, "");
    EXPECT_EQ(got.unit, "");
    std::string collapsed = heading;
    if (const std::size_t at = collapsed.find("  "); at != std::string::npos) collapsed.erase(at, 1);
    EXPECT_EQ(got.text, collapsed);
  }
}

TEST_F(MasterWriter, CutsTheColumnsOnlyAtABlankGap) {
  struct Case { std::string line; std::string left; std::string right; };
  const std::string flour = "      1 c  Flour";
  const std::string gap(23, ' ');
  const std::string one_column =
      "      1 lb Polish sausage links  -- cut into 1-inch pieces and browned";
  const std::string x39(39, 'x');
  const Case cases[] = {
      {flour + gap + "  " + "      2 tb Butter", flour + gap, "      2 tb Butter"},
      {one_column, one_column, ""},      // characters 40 and 41 are letters
      {x39 + " y", x39 + " y", ""},      // character 41 is not a blank
      {x39 + "y ", x39 + "y ", ""},      // nor character 40
      {x39 + "  y", x39, "y"},
      {x39 + "y", x39 + "y", ""},        // a line of 40 characters
      {x39 + " ", x39, ""},              // its 40th a blank
      {"short", "short", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const MasterLine line = std::string_view(c.line);
    EXPECT_EQ(IngredientColumn(line, true), c.left);
    EXPECT_EQ(IngredientColumn(line, false), c.right);
  }
}

TEST_F(MasterWriter, KeepsTheHyphensOfALineWithARuleOfDashes) {
  struct Case { const char* line; const char* kept; };
  const Case cases[] = {
      {"------------------------------- 4-quart saucepan", " 4-quart saucepan"},
      {"  1. In heavy 4-quart saucepan ------", "  1. In heavy 4-quart saucepan "},
      {"---------------------------DOUGH---------------------------", "DOUGH"},
      {"Stir --- well ------ done.", "Stir  well  done."},
      {"x-------y", "xy"},        // a run of dashes is no hyphen
      {"-a- ------ b-", "a  b"},  // nor a dash at a line's end or beside a blank
      {"1-2-3 ------", "1-2-3 "},
      {"------", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MasterLine line = c.line;
    RemoveRuleDashes(line);
    EXPECT_EQ(line, c.kept);
  }
}

TEST_F(MasterWriter, TurnsOnlyTildesAfterADigitIntoDegreeSigns) {
  struct Case { const char* line; const char* turned; };
  const Case cases[] = {
      {"Bake at 350~F for 1 hour.", "Bake at 350\xF8" "F for 1 hour."},
      {"in a 375~ oven", "in a 375\xF8 oven"},
      {"http://www.cyberspc.mb.ca/~pickell/recipe.html", "http://www.cyberspc.mb.ca/~pickell/recipe.html"},
      {"~ 1,000 ft: 20 min.", "~ 1,000 ft: 20 min."},
      {"~~~ Rec.food.recipes is moderated", "~~~ Rec.food.recipes is moderated"},
      {"for 3 hours.~ 6. Stir", "for 3 hours.~ 6. Stir"},
      {"350~~", "350\xF8~"},
      {"~", "~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    TurnTildesIntoDegreeSigns(line.data(), line.size());
    EXPECT_EQ(line, c.turned);
  }
}

TEST_F(MasterWriter, TellsIngredientShapedLines) {
  struct Case { const char* line; bool shaped; };
  const Case cases[] = {
      {"    3/4 c  Warm milk  (110\xF8 to 115\xF8" "F)", true},
      {"      1 c  Milk; heat to 180\xF8" "F", true},
      {"  1 1/2 c  Water (110\xF8)", true},
      {"    1.5 c  Water (110\xF8)", true},
      {"    1-2 c  Water (110\xF8)", true},
      {"  Bake at 350\xF8 for 1 hour.", false},  // a letter among characters 1 to 7
      {"           Water (110\xF8)", false},      // no digit
      {"Oven at 200\xF8" "C", false},             // no blank first
      {"  350\xF8" "F", false},                    // the degree sign among them
      {" 1", true},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsIngredientShaped(MasterLine(c.line)), c.shaped);
  }
}

TEST_F(MasterWriter, BuildsCategoryLists) {
  struct Case { const char* categories; const char* list; };
  const Case cases[] = {
      {"Desserts, Pies", "dessert:pie:"},  // cut at the commas
      {"Main Dish, Beef", "main dish:beef:"},
      {"soups and stews", "soups and stew:"},
      {"", ""},
      {"Breads", "bread:"},
      {"Glasses Class", "glasse:class:"},  // one trailing "s" goes, none after "s"
      {"A B C D E F G", "a:b:c:d:e f g:"},  // the fifth field runs to the end
      {"Vegetarian Casseroles", "vegetarian:casserole:"},
      {"Extraordinarily long category", "extraordinarily:"},  // 16 characters
      {"low-fat Breads", "low-fat bread:"},  // the first capital is never a cut
      {"Ss S Cakes", "ss:s:cake:"},  // a name of fewer than four keeps its "s"
      {"A Bcdefghijklmnopqrstuvwxyz", "a:bcdefghijklmnopq:"},
      {"One Two Three Four Five Abcdefghijklmnopqrst", "one:two:three:four:five abcdefghijk:"},
      // Real categories lines.
      {"Breads, Holiday", "bread:holiday:"},
      {"Breads, Christmas", "bread:christmas:"},
      {"Soups/Stews, Beans", "soups/stew:bean:"},
      {"Christmas", "christmas:"},
      {"Glass", "glass:"},
      {"Asparagus, Vegetables, Molasses, Peas", "asparagus:vegetable:molasse:peas:"},
      {"Dips, Tips", "dip:tip:"},
      {"Cookies, , Bars,", "cookie:bar:"},  // empty names are left out
      {" A , B,C,D,E,F,G", "a:b:c:d:e:"},  // blanks trimmed, the first five kept
      {"Extraordinarily long name, X", "extraordinarily :x:"},  // 16 characters
      {"Main dish,Beef", "main dish:beef:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.categories);
    MasterLine line = c.categories;
    BuildCategoryList(line);
    EXPECT_EQ(line, c.list);
  }
  // Capitals and fields near the end of a line of up to 100 characters,
  // where the line is looked at character by character.
  const std::string x16(16, 'x');
  const std::vector<std::pair<std::string, std::string>> long_cases = {
      {std::string(90, 'x') + " Abc Def", x16 + ":def:"},
      {std::string(96, 'x') + "AbCd", x16 + ":cd:"},
      {"A" + std::string(82, 'x') + "Bcdefghijklmnopq", "a" + std::string(15, 'x') + ":bcdefghijklmnopq:"},
      {std::string(84, 'x') + "ABCDEFGHIJKLMNOP", x16 + ":b:c:d:efghijklmnop:"},
  };
  for (const auto& [categories, list] : long_cases) {
    SCOPED_TRACE(categories);
    MasterLine line = std::string_view(categories);
    BuildCategoryList(line);
    EXPECT_EQ(line.View(), list);
  }
}

}  // namespace
}  // namespace mastimpt
