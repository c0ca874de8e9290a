// MASTIMPT from end to end on exports that hold characters beyond ASCII:
// code page 437, Windows-1252 letters and UTF-8, each character written as
// its ASCII spelling and the title shown as the source has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/labelled_recipes.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::Conversion;
using recipelib::testing::ConvertInFolder;
using recipelib::testing::DosLines;
using recipelib::testing::ExpectedBanner;
using recipelib::testing::ExpectedQuestion;
using recipelib::testing::ExpectedSummary;
using recipelib::testing::PaddedTo79;
using recipelib::testing::SameBytes;

const std::string Program = MASTIMPT_PATH;

const std::string Header = "MMMMM----- Recipe via Meal-Master (tm) v8.05";
const std::string Start = "<S>------------------------- Mealwright -------------------------";
const std::string Blank79(79, ' ');

std::string Laid(const std::string& text) { return std::string(PaddedTo79(text).View()); }

// One recipe of an export: its title, categories and servings lines, its
// ingredient block and its preparation.
std::vector<std::string> Recipe(const std::string& title, const std::vector<std::string>& block,
                                const std::vector<std::string>& preparation) {
  std::vector<std::string> lines = {
      Header, " ", "      Title: " + title, " Categories: Desserts", "      Yield:  4", " "};
  lines.insert(lines.end(), block.begin(), block.end());
  lines.push_back(" ");
  lines.insert(lines.end(), preparation.begin(), preparation.end());
  lines.push_back("MMMMM");
  return lines;
}

std::string Export(const std::vector<std::string>& recipe) {
  std::vector<std::string> lines = recipe;
  lines.insert(lines.end(), {" ", ""});
  return DosLines(lines);
}

Conversion Convert(const std::string& export_bytes, const std::vector<std::string>& options = {}) {
  return ConvertInFolder(Program, "EXPORT.MMF", export_bytes, "Y", std::nullopt, options);
}

std::string Console(const std::string& shown_title, const std::string& after_summary = "") {
  return ExpectedBanner(recipelib::ProgramKind::Master) + ExpectedQuestion(1, 'Y') + shown_title +
         "\n" + ExpectedSummary(recipelib::ProgramKind::Master) + after_summary;
}

TEST(MastimptCharacters, WritesTheCharactersOfACodePage437Export) {
  // The examples of the corpus: a fraction, letters of code page 437 and of
  // Windows-1252, a dash of rule pieces and tabs in an ingredient line.
  const Conversion got =
      Convert(Export(Recipe("Saut\x82"
                            "ed Onions",
                            {"      1 c  Onions", "    1/2 \tc\tbacon drippings"},
                            {"  Cook them for 3\xAB hours; reheat it \xC4\xC4 along with",
                             "  the sauce. Bon App\xE9tit!"})));
  EXPECT_EQ(got.Run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(
      got.Recipes,
      DosLines({Start, "Sauteed Onions", "", "4", "dessert:", "<I>", Laid("  1  cup  Onions"),
                Blank79, Laid("1/2  cup  bacon drippings"), Blank79, Blank79, Blank79, "<P>",
                "Cook them for 3 1/2 hours; reheat it -- along with", "the sauce. Bon Appetit!"})));
  EXPECT_TRUE(SameBytes(got.Run.Output, Console(" Saut\xC3\xA9"
                                                "ed Onions")));
}

TEST(MastimptCharacters, WritesTheCharactersOfAUtf8Export) {
  const std::string recipe =
      DosLines(Recipe("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                      "e",
                      {"      1 c  Cream"},
                      {"  Bake at 375\xC2\xB0"
                       "F."}));
  const std::string record = DosLines({Start, "Creme brulee", "", "4", "dessert:", "<I>",
                                       Laid("1  cup  Cream"), Blank79, Blank79, Blank79, "<P>",
                                       "Bake at 375\xF8"
                                       "F."});
  const std::string console = Console(
      " Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e");
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    SCOPED_TRACE(mark.empty() ? "without a byte-order mark" : "with a byte-order mark");
    const Conversion got = Convert(mark + recipe + DosLines({" ", ""}));
    EXPECT_TRUE(SameBytes(got.Recipes, record));
    EXPECT_TRUE(SameBytes(got.Run.Output, console));
  }
}

TEST(MastimptCharacters, ReadsEachLineInItsOwnEncoding) {
  // A collection put together from a code page 437 export and a UTF-8 one,
  // and a UTF-8 export with one line that is not valid UTF-8 half way: that
  // line alone is read as code page 437.
  std::vector<std::string> mixed = Recipe(
      "Saut\x82"
      "ed Onions",
      {"      1 c  Onions"},
      {"  Bake at 350\xF8"
       "F."});
  const std::vector<std::string> utf8 = Recipe("Cr\xC3\xA8me", {"      1 c  Cream"},
                                               {"  Stir \xE2\x80\x93 gently.",
                                                "  Pour at 40\xB0"
                                                "C \x82 la carte.",
                                                "  Serve \xC3\xA0 la mode."});
  mixed.insert(mixed.end(), utf8.begin(), utf8.end());
  const Conversion got = Convert(Export(mixed));
  EXPECT_TRUE(SameBytes(got.Recipes, DosLines({Start,
                                               "Sauteed Onions",
                                               "",
                                               "4",
                                               "dessert:",
                                               "<I>",
                                               Laid("1  cup  Onions"),
                                               Blank79,
                                               Blank79,
                                               Blank79,
                                               "<P>",
                                               "Bake at 350\xF8"
                                               "F.",
                                               "",
                                               Start,
                                               "Creme",
                                               "",
                                               "4",
                                               "dessert:",
                                               "<I>",
                                               Laid("1  cup  Cream"),
                                               Blank79,
                                               Blank79,
                                               Blank79,
                                               "<P>",
                                               "Stir - gently.",
                                               "Pour at 40\xF8"
                                               "C e la carte.",
                                               "Serve a la mode."})));
  EXPECT_TRUE(SameBytes(got.Run.Output, ExpectedBanner(recipelib::ProgramKind::Master) +
                                            ExpectedQuestion(2, 'Y') +
                                            " Saut\xC3\xA9"
                                            "ed Onions\n Cr\xC3\xA8me\n" +
                                            ExpectedSummary(recipelib::ProgramKind::Master)));
}

TEST(MastimptCharacters, KeepsTheRightColumnWhereTheSourceHasIt) {
  // A "\xBD" and an "\xE9" in the left column take one column each: the
  // right column is cut at character 42 of the source, and the fields of
  // each column at their places, before the characters are spelled out.
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "code page 437");
    const std::string half = utf8 ? "\xC2\xBD" : "\xAB";
    const std::string e = utf8 ? "\xC3\xA9" : "\x82";
    // The left column counts 39 characters however many bytes it takes.
    const std::string left = "     1" + half + " c  Saut" + e + "ed onions" + std::string(14, ' ');
    const std::string line = left + "  " + "      2 tb Butter";
    const Conversion got = Convert(Export(Recipe("Onions", {line}, {"  Stir."})));
    EXPECT_TRUE(SameBytes(
        got.Recipes,
        DosLines({Start, "Onions", "", "4", "dessert:", "<I>", Laid("1 1/2  cup  Sauteed onions"),
                  Laid("    2  tbl  Butter"), Blank79, Blank79, "<P>", "Stir."})));
  }
}

TEST(MastimptCharacters, SaysHowManyCharactersWereLeftOut) {
  // A Greek letter after a blank is code page 437 and has no spelling; a
  // line of shade blocks is art the record cannot hold.
  struct Case {
    std::string preparation;
    std::string written;
    std::string count_line;
  };
  const Case cases[] = {
      {"  Serve \xE0 la mode.", "Serve  la mode.",
       "1 character without an ASCII spelling was left out\n"},
      {"  Serve \xE0 la mode \xB0\xB1.", "Serve  la mode .",
       "3 characters without an ASCII spelling were left out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const Conversion got = Convert(Export(Recipe("Pie", {"      1 c  Apples"}, {c.preparation})));
    EXPECT_TRUE(SameBytes(
        got.Recipes, DosLines({Start, "Pie", "", "4", "dessert:", "<I>", Laid("1  cup  Apples"),
                               Blank79, Blank79, Blank79, "<P>", c.written})));
    EXPECT_TRUE(SameBytes(got.Run.Output, Console(" Pie", c.count_line)));
  }
}

using recipelib::testing::EncodedLines;
using recipelib::testing::LabelledRecipe;
using recipelib::testing::LabelledRecipes;

// A labelled recipe as a Meal-Master export has it, in UTF-8.
std::vector<std::string> MasterRecipe(const LabelledRecipe& recipe) {
  std::vector<std::string> block;
  for (const auto& ingredient : recipe.Ingredients) {
    // The amount takes seven columns, however many bytes its characters take.
    std::string amount = ingredient.Amount;
    const std::size_t characters = static_cast<std::size_t>(
        std::count_if(amount.begin(), amount.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    amount.insert(0, 7 - characters, ' ');
    std::string unit = ingredient.Unit;
    unit.resize(2, ' ');
    block.push_back(amount + " " + unit + " " + ingredient.Text);
  }
  return Recipe(recipe.Title, block, recipe.Preparation);
}

TEST(MastimptEncodings, ReadsEachRecipeInTheEncodingItIsWrittenIn) {
  // Each labelled recipe, alone in an export, with and without --encoding,
  // converts exactly as its UTF-8 form: every character right.
  for (const LabelledRecipe& recipe : LabelledRecipes()) {
    SCOPED_TRACE(recipe.Name);
    const std::vector<std::string> utf8 = MasterRecipe(recipe);
    const Conversion expected = Convert(Export(utf8));
    ASSERT_EQ(expected.Run.ExitCode, 0);
    const std::string source = Export(EncodedLines(utf8, recipe.Encoding));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--encoding", std::string(recipe.Name)}}) {
      SCOPED_TRACE(options.empty() ? "decided" : "forced");
      const Conversion got = Convert(source, options);
      EXPECT_EQ(got.Run.ExitCode, 0);
      EXPECT_TRUE(SameBytes(got.Recipes, expected.Recipes));
      EXPECT_TRUE(SameBytes(got.Run.Output, expected.Run.Output));
    }
  }
}

TEST(MastimptEncodings, ReadsAMixedCollectionRecipeByRecipe) {
  // One export put together from all of them, and a UTF-8 recipe between.
  std::vector<std::string> mixed;
  std::vector<std::string> utf8;
  for (const LabelledRecipe& recipe : LabelledRecipes()) {
    const std::vector<std::string> lines = MasterRecipe(recipe);
    utf8.insert(utf8.end(), lines.begin(), lines.end());
    const std::vector<std::string> encoded = EncodedLines(lines, recipe.Encoding);
    mixed.insert(mixed.end(), encoded.begin(), encoded.end());
    if (recipe.Encoding == recipelib::ByteReading::Cp437) {
      const std::vector<std::string> soup =
          Recipe("Soupe \xC3\xA0 l'oignon", {"      2 c  Oignons \xE2\x80\x93 fins"},
                 {"  Cuire \xC3\xA0 180\xC2\xB0" "C."});
      utf8.insert(utf8.end(), soup.begin(), soup.end());
      mixed.insert(mixed.end(), soup.begin(), soup.end());
    }
  }
  const Conversion expected = Convert(Export(utf8));
  const Conversion got = Convert(Export(mixed));
  EXPECT_TRUE(SameBytes(got.Recipes, expected.Recipes));
  EXPECT_TRUE(SameBytes(got.Run.Output, expected.Run.Output));
  // Forced, one encoding reads the others wrong.
  const Conversion forced = Convert(Export(mixed), {"--encoding=cp437"});
  EXPECT_NE(forced.Recipes, expected.Recipes);
}

TEST(MastimptEncodings, AnUnknownNameTouchesNoFile) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--encoding", "ebcdic"}, {"--encoding"}, {"--encoding="}}) {
    SCOPED_TRACE(options.back());
    recipelib::testing::TempDir dir;
    recipelib::testing::WriteFileBytes(dir.File("EXPORT.MMF"), Export(Recipe("Pie", {}, {})));
    std::vector<std::string> arguments = {"EXPORT.MMF"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    recipelib::testing::ExpectUnknownEncodingTouchesNoFile(Program, dir.Path(), arguments);
  }
}

TEST(MastimptCharacters, DecodesTheLastLinesOfACutOffExportWhole) {
  // An export cut off before its closing line: its last three lines belong
  // to the recipe, and a line of 60 two-byte letters is read whole.
  std::string letters;
  for (int i = 0; i < 60; ++i) letters += "\xC3\xA9";
  const std::vector<std::string> lines = {
      Header, " ", "      Title: Pie", " Categories: Desserts", "      Yield:  4", " ",
      "      1 c  Apples", " ", "  Stir.", "  Bake " + letters, "  Serve."};
  const Conversion got = Convert(DosLines(lines));
  EXPECT_TRUE(SameBytes(
      got.Recipes,
      DosLines({Start, "Pie", "", "4", "dessert:", "<I>", Laid("1  cup  Apples"), Blank79, Blank79,
                Blank79, "<P>", "Stir.", "Bake " + std::string(60, 'e'), "Serve."})));
  EXPECT_TRUE(SameBytes(got.Run.Output, Console(" Pie")));
}

TEST(MastimptCharacters, TellsCharactersWithoutASpellingApart) {
  // Two Greek letters are no rule of one repeated character: the line is
  // kept, both left out and counted.
  const Conversion got =
      Convert(Export(Recipe("Pie", {"      1 c  Apples"}, {"  \xE0\xE2", "  Serve."})));
  EXPECT_TRUE(SameBytes(
      got.Recipes, DosLines({Start, "Pie", "", "4", "dessert:", "<I>", Laid("1  cup  Apples"),
                             Blank79, Blank79, Blank79, "<P>", "", "Serve."})));
  EXPECT_TRUE(SameBytes(got.Run.Output,
                        Console(" Pie", "2 characters without an ASCII spelling were left out\n")));
  // The console shows a title's character without a spelling as it is.
  const Conversion shade = Convert(Export(Recipe("A \xB1", {"      1 c  Apples"}, {"  Serve."})));
  EXPECT_TRUE(SameBytes(shade.Run.Output,
                        Console(" A \xE2\x96\x92", "1 character without an ASCII spelling was left out\n")));
}

}  // namespace
}  // namespace mastimpt
