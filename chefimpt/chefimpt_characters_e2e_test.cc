// CHEFIMPT from end to end on exports that hold characters beyond ASCII:
// recipes written in code page 437, Windows-1252, Latin-1 and Mac Roman,
// alone and mixed, with and without --encoding, and lines whose spelling is
// longer than they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/labelled_recipes.h"
#include "recipelib/testing/test_support.h"

namespace chefimpt {
namespace {

using recipelib::testing::Conversion;
using recipelib::testing::ConvertInFolder;
using recipelib::testing::DosLines;
using recipelib::testing::EncodedLines;
using recipelib::testing::LabelledRecipe;
using recipelib::testing::LabelledRecipes;
using recipelib::testing::SameBytes;

// Runs the built program on exports whose bytes are in different encodings and checks that the
// result does not depend on the encoding. Row, Block and ChefBlock build an export as UTF-8 lines,
// EncodedLines turns these into the bytes under test, and Convert runs the program on them with
// the answer Y. The expected side is mostly another run of the same program on plain UTF-8 or
// ASCII text, so these tests compare two runs and do not spell out whole records. The tests share
// only constants and helper functions.
const std::string Program = CHEFIMPT_PATH;
const std::string Marker = "               *** Recipe Via Compu-Chef (tm) ***";

// A nutrition line: `left` in columns 1 to 35, `right` from column 36.
std::string Row(const std::string& left, const std::string& right) {
  // resize pads with spaces or cuts, so `right` starts at column 36 whatever the length of `left`:
  // the 29 characters of "Calories     per serving: 210" get 6 spaces.
  std::string row = left;
  row.resize(35, ' ');
  return row + right;
}

// A Compu-Chef block of `title`, `ingredients` and `directions`.
std::vector<std::string> Block(const std::string& title, const std::vector<std::string>& ingredients,
                               const std::vector<std::string>& directions) {
  std::vector<std::string> lines = {"",
                                    "          ***** " + title + " *****",
                                    "",
                                    "Categories: Desserts",
                                    Row("Calories     per serving: 210", "Number of Servings: 4"),
                                    Row("Fat grams    per serving: 7", "Approx. Cook Time: 1 hr"),
                                    Row("Cholesterol  per serving: 45", "Marks: Easy"),
                                    "",
                                    "          INGREDIENTS"};
  lines.insert(lines.end(), ingredients.begin(), ingredients.end());
  lines.insert(lines.end(), {"", "          DIRECTIONS", ""});
  lines.insert(lines.end(), directions.begin(), directions.end());
  // The marker line closes the recipe, so blocks can be put one after the other in a single
  // export.
  lines.push_back(Marker);
  return lines;
}

// A labelled recipe as a Compu-Chef export has it, in UTF-8.
std::vector<std::string> ChefBlock(const LabelledRecipe& recipe) {
  std::vector<std::string> ingredients;
  for (const auto& ingredient : recipe.Ingredients) {
    ingredients.push_back("  " + ingredient.Amount + " " + ingredient.Unit + "  " +
                          ingredient.Text);
  }
  std::vector<std::string> directions;
  // The first two characters of each preparation line are dropped. A line shorter than that would
  // make substr throw std::out_of_range.
  for (const std::string& line : recipe.Preparation) directions.push_back(line.substr(2));
  return Block(recipe.Title, ingredients, directions);
}

Conversion Convert(const std::vector<std::string>& lines,
                   const std::vector<std::string>& options = {}) {
  // The nullopt stands for no RECIPE.TXT in the folder before the run.
  return ConvertInFolder(Program, "EXPORT.TXT", DosLines(lines), "Y", std::nullopt, options);
}

TEST(ChefimptEncodings, ReadsEachRecipeInTheEncodingItIsWrittenIn) {
  for (const LabelledRecipe& recipe : LabelledRecipes()) {
    SCOPED_TRACE(recipe.Name);
    const std::vector<std::string> utf8 = ChefBlock(recipe);
    const Conversion expected = Convert(utf8);
    // Without a good UTF-8 run there is nothing to compare with, so a failure here ends the whole
    // test.
    ASSERT_EQ(expected.Run.ExitCode, 0);
    // Each recipe runs twice: without options the program must find the encoding itself, then it
    // is told. The recipe's Name doubles as the value of --encoding, so it must be a name the
    // option accepts.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--encoding", std::string(recipe.Name)}}) {
      SCOPED_TRACE(options.empty() ? "decided" : "forced");
      const Conversion got = Convert(EncodedLines(utf8, recipe.Encoding), options);
      EXPECT_EQ(got.Run.ExitCode, 0);
      EXPECT_TRUE(SameBytes(got.Recipes, expected.Recipes));
      EXPECT_TRUE(SameBytes(got.Run.Output, expected.Run.Output));
    }
  }
}

// The blocks are encoded one by one before they are joined, so no single choice of encoding for
// the whole file would do.
TEST(ChefimptEncodings, ReadsAMixedCollectionRecipeByRecipe) {
  std::vector<std::string> mixed;
  std::vector<std::string> utf8;
  for (const LabelledRecipe& recipe : LabelledRecipes()) {
    const std::vector<std::string> lines = ChefBlock(recipe);
    utf8.insert(utf8.end(), lines.begin(), lines.end());
    const std::vector<std::string> encoded = EncodedLines(lines, recipe.Encoding);
    mixed.insert(mixed.end(), encoded.begin(), encoded.end());
  }
  const Conversion expected = Convert(utf8);
  const Conversion got = Convert(mixed);
  EXPECT_TRUE(SameBytes(got.Recipes, expected.Recipes));
  EXPECT_TRUE(SameBytes(got.Run.Output, expected.Run.Output));
}

TEST(ChefimptEncodings, AnUnknownNameTouchesNoFile) {
  recipelib::testing::TempDir dir;
  // The folder holds an export, so the refusal comes from the name cp850 and not from a missing
  // source.
  recipelib::testing::WriteFileBytes(dir.File("EXPORT.TXT"), DosLines(Block("Pie", {}, {})));
  recipelib::testing::ExpectUnknownEncodingTouchesNoFile(Program, dir.Path(),
                                                         {"--encoding", "cp850", "EXPORT.TXT"});
}

TEST(ChefimptCharacters, SpellsOutALineWholeBeforeItIsCut) {
  // Spelled out, an ingredient line and a direction line grow past 100
  // characters; none of their text is lost.
  const std::string trade_marks = [] {
    // The trade mark sign is three bytes in UTF-8 and four characters once spelled. The ingredient
    // line has 83 characters before the signs, so it grows from 113 bytes to 123.
    std::string marks;
    for (int i = 0; i < 10; ++i) marks += "\xE2\x84\xA2";
    return marks;
  }();
  const std::string spelled_marks = [] {
    std::string marks;
    for (int i = 0; i < 10; ++i) marks += "(TM)";
    return marks;
  }();
  // 8 + 88 characters make 96. The two bytes 0xAB that follow are not valid UTF-8; each is
  // expected as 1/2, its meaning in code page 437, which brings the line to 104 characters.
  const std::string direction = "Cook it " + std::string(88, 'x');
  const Conversion got =
      Convert(Block("Pie", {"  1 cup" + std::string(70, ' ') + "Sugar " + trade_marks},
                    {direction + " \xAB\xAB"}));
  const Conversion expected =
      Convert(Block("Pie", {"  1 cup  Sugar " + spelled_marks}, {"Cook it now"}));
  EXPECT_EQ(got.Run.ExitCode, 0);
  // Direction lines hold at most 47 characters. The 88 x's fit on no line and are split into 47
  // and 41; " 1/2 " brings the second part to 46, so the last 1/2 moves to a line of its own.
  const std::string written_direction = DosLines(
      {"Cook it ", std::string(47, 'x'), std::string(41, 'x') + " 1/2 ", "1/2"});
  std::string want = expected.Recipes;
  // The replaced piece includes its line end because DosLines already ends each new line. "Cook it
  // now" must occur in the record: otherwise rfind gives npos and replace throws.
  want.replace(want.rfind("Cook it now"), std::string("Cook it now\r\n").size(),
               written_direction);
  EXPECT_TRUE(SameBytes(got.Recipes, want));
}

}  // namespace
}  // namespace chefimpt
