#include "mastimpt/master_writer.h"

#include <gtest/gtest.h>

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
      {"Desserts, Pies", "desserts,:pie:"},
      {"Main Dish, Beef", "main:dish,:beef:"},
      {"soups and stews", "soups and stew:"},
      {"", ""},
      {"Breads", "bread:"},
      {"Glasses Class", "glasse:cla:"},  // every trailing "s" goes
      {"A B C D E F G", "a:b:c:d:e f g:"},  // the fifth field runs to the end
      {"Vegetarian Casseroles", "vegetarian:casserole:"},
      {"Extraordinarily long category", "extraordinarily:"},  // 16 characters
      {"low-fat Breads", "low-fat bread:"},  // the first capital is never a cut
      {"Ss S Cakes", "cake:"},  // fields of "s" only are left out
      {"A Bcdefghijklmnopqrstuvwxyz", "a:bcdefghijklmnopq:"},
      {"One Two Three Four Five Abcdefghijklmnopqrst", "one:two:three:four:five abcdefghijk:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.categories);
    MasterLine line = c.categories;
    BuildCategoryList(line);
    EXPECT_EQ(line, c.list);
  }
}

}  // namespace
}  // namespace mastimpt
