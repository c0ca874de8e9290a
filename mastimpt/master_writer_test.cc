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

TEST_F(MasterWriter, RebuildsIngredientColumns) {
  struct Case { const char* column; const char* rebuilt; };
  const Case cases[] = {
      {"      1 c  Flour", "      1  cup     Flour"},
      {"    1/2 tb Butter, soft", "    1/2  tbl     Butter, soft"},
      {"      2 g  Yeast", "      2  gram    Yeast"},      // one letter and a space
      {"      1 C  Milk", "      1  C       Milk"},        // no code in capitals
      {"      3 lb Beef", "      3  lb      Beef"},        // not a code: stays
      {"      4    Eggs", "      4          Eggs"},        // two spaces give one
      {"  1 1/2 ct Cream", "  1 1/2  carton  Cream"},
      {"      1 c", "      1  cup     "},                 // nothing after the unit
      {"      1", "      1  " "      " "  "},             // shorter than the amount
      {"        sm Onions", "         small   Onions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    recipelib::WindowLine line = c.column;
    RebuildIngredientLine(line);
    EXPECT_EQ(line, c.rebuilt);
  }
}

// Every ingredient column of the corpus that the writer reads straight from
// its amount, unit and text gives the fields that parsing its rebuilt line
// gives.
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
        recipelib::WindowLine rebuilt = column;
        RebuildIngredientLine(rebuilt);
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string_view line = c.line;
    ClearUniformLine(line);
    EXPECT_EQ(line, c.left);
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
