#include "mastimpt/master_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipelib/character_folding.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::DosLines;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

// The header text stands at characters 23 to 38, inside the first 100 that are searched.
const std::string Header = "MMMMM----- Recipe via Meal-Master (tm) v8.05";

class MasterReader : public ::testing::Test {
 protected:
  void SetUp() override { InitMasterConverter(); }
  void TearDown() override { recipelib::platform::Close(recipelib::SourceFile); }

  void Open(const std::string& bytes) {
    WriteFileBytes(dir_.File("EXPORT.MMF"), bytes);
    ASSERT_EQ(recipelib::platform::OpenForReading(recipelib::SourceFile, dir_.File("EXPORT.MMF")),
              recipelib::platform::FileResult::Ok);
  }

  // Lines 1 to n of MasterLines.
  static std::vector<std::string> Lines(std::int64_t n) {
    std::vector<std::string> lines;
    for (std::int64_t number = 1; number <= n; ++number) {
      // Copied into strings, since the next ReadMasterRecipe writes over the same lines.
      lines.emplace_back(MasterLines.At(number).View());
    }
    return lines;
  }

  TempDir dir_;
};

TEST_F(MasterReader, FillsTheUnitCodeTableInOrder) {
  ASSERT_EQ(UnitCodeTable.Size(), 19u);
  EXPECT_EQ(UnitCodeTable.At(1).Code, "bn");
  EXPECT_EQ(UnitCodeTable.At(1).Name, "bunch");
  EXPECT_EQ(UnitCodeTable.At(3).Code, "c");
  EXPECT_EQ(UnitCodeTable.At(3).Name, "cup");
  EXPECT_EQ(UnitCodeTable.At(15).Code, "ts");
  EXPECT_EQ(UnitCodeTable.At(15).Name, "t");
  EXPECT_EQ(UnitCodeTable.At(19).Code, "ea");
  EXPECT_EQ(UnitCodeTable.At(19).Name, "each");
}

TEST_F(MasterReader, LooksUnitCodesUpExactly) {
  struct Case { const char* unit; const char* looked_up; };
  // A two-letter text must match in both characters: "cx" is compared with "cn", "c" and "ct" and
  // stays as it is, while "cup" is turned away by its length alone. "p" begins three codes but is
  // none itself.
  const Case cases[] = {
      {"c", "cup"}, {"tb", "tbl"}, {"ts", "t"}, {"ea", "each"}, {"C", "C"},
      {"TB", "TB"}, {"", ""},      {" ", " "},  {"x", "x"},     {"cup", "cup"},
      // Codes that share their first character, and texts that begin like them.
      {"cn", "can"}, {"ct", "carton"}, {"g", "gram"}, {"ga", "gallon"}, {"l", "liter"},
      {"lg", "large"}, {"pn", "pinch"}, {"pk", "pkg"}, {"pt", "pint"}, {"sl", "slice"},
      {"sm", "small"}, {"cx", "cx"},  {"p", "p"},    {"t", "t"},      {"gx", "gx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    ShortText<6> unit = c.unit;
    LookUpUnitCode(unit);
    EXPECT_EQ(unit, c.looked_up);
  }
}

TEST_F(MasterReader, TellsHeaderLinesByTheirStartAndName) {
  struct Case { std::string line; bool header; };
  const Case cases[] = {
      {Header, true},
      {"---------- Recipe via Meal-Master (tm) v8.01", true},
      // Other producers' exports.
      {"MMMMM----------------Meal-Master recipe exported by AnyMeal-----------------", true},
      {"----- Exported by Krecipes vSVN_PRE-0.9 [Meal-Master Export Format] -----", true},
      {"MMMMM----- Recipe via MEAL-MASTER", true},  // any case
      {"-----" + std::string(84, 'x') + "meal-master", true},  // ends on the 100th
      {"-----" + std::string(85, 'x') + "meal-master", false},  // past it
      // The name further in than the line's start: quoted in a recipe.
      {"   -- ------- Recipe via Meal-Master (tm) v7.01", false},
      {"  +++++---------- Recipe via Meal-Master (tm) v7.04 (*P)", false},
      {"  Recipe Extracted from Meal-Master (tm) v6.14 ~-----------------", false},
      {"  Meal-Master format courtesy of Karen Mintzias", false},
      {"MMMMM", false},
      {"-----", false},
      {"MMMMM-----------------------------SAUCE-----------------------------", false},
      {"MMMM----- Recipe via Meal-Master (tm) v8.05", false},
      {"----- Meal Master", false},
      // Each letter in either case, and only a letter's own two cases.
      {"----- mEaL-MaStEr", true},
      {"----- meal-m@ster", false},
      {"----- meal-mastez", false},
      {"----- Meal-Maste", false},  // cut short
      {"\xEF\xBB\xBFMMMMM----- Recipe via Meal-Master (tm) v8.05", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsHeaderLine(c.line), c.header);
  }
}

TEST_F(MasterReader, CountsHeaderLinesByTheReadersRule) {
  const std::string late(90, 'x');
  Open(DosLines({Header, "Meal-Master (tm)", "  MMMMM----- Recipe via Meal-Master (tm) v8.05",
                 "----- Exported by Krecipes vSVN_PRE-0.9 [Meal-Master Export Format] -----",
                 "MMMMM-" + late + "Meal-Master", "MMMMM-----meal-MASTER"}));
  // A header text alone, an indented header and a name past the 100th
  // character are no header lines.
  EXPECT_EQ(CountMasterRecipes(), 3);
  EXPECT_EQ(RecipeStartLines.RecipeCount, 3);
  EXPECT_EQ(RecipeStartLines.FileLineCount, 6);
}

TEST_F(MasterReader, TakesTheLineAfterAHeaderWhenItIsNotBlank) {
  const std::string any_meal =
      "MMMMM----------------Meal-Master recipe exported by AnyMeal-----------------";
  Open(DosLines({any_meal, "     Title: Mayonnaise", " Categories: Sauces", "   Servings: 2", "",
                 Header, "\t ", "      Title: Toast", "MMMMM", " ", ""}));
  ASSERT_EQ(CountMasterRecipes(), 2);
  // Right after the header: the title, as other producers write it.
  ASSERT_EQ(ReadMasterRecipe(1), 4);
  EXPECT_EQ(MasterLines.At(1), "     Title: Mayonnaise");
  EXPECT_EQ(MasterLines.At(4), "");
  // A blank line after the header (a tab is a blank) belongs to no recipe.
  ASSERT_EQ(ReadMasterRecipe(2), 1);
  EXPECT_EQ(MasterLines.At(1), "      Title: Toast");
}

TEST_F(MasterReader, CountsNothingWithoutHeader) {
  Open(DosLines({"one", "two", "three"}));
  EXPECT_EQ(CountMasterRecipes(), 0);
  EXPECT_EQ(RecipeStartLines.FileLineCount, 3);
}

TEST_F(MasterReader, StoresFilteredLinesOfAtMost100Characters) {
  // Stored decoded, one byte per character: folded, a tab is a blank and
  // "\x82" an "e"; the other control bytes are gone.
  const std::string long_line = std::string(100, 'a') + "bcdefghijklmnopqrst";
  Open(DosLines({Header, " ", "      Title: Tab\there\x01", long_line,
                 "caf\x82 at 180\xF8 ~ \x7F" "end", "MMMMM", " ", ""}));
  ASSERT_EQ(CountMasterRecipes(), 1);
  EXPECT_EQ(ReadMasterRecipe(1), 3);
  std::vector<std::string> folded;
  for (int number = 1; number <= 3; ++number) {
    // Folding works on a copy, so the length checked below is that of the line as stored.
    MasterLine line = MasterLines.At(number);
    recipelib::FoldText(line);
    folded.emplace_back(line.View());
  }
  EXPECT_EQ(MasterLines.At(3).Length(), 18u);
  EXPECT_EQ(folded, (std::vector<std::string>{"      Title: Tab here", std::string(100, 'a'),
                                               "cafe at 180\xF8 ~ end"}));
}

TEST_F(MasterReader, ReadsTheFirst100CharactersOfAUtf8Line) {
  std::string long_line;
  // Each letter takes two bytes, 240 in all: a cut at 100 bytes would keep only 50 letters.
  for (int i = 0; i < 120; ++i) long_line += "\xC3\xA9";
  Open(DosLines({Header, " ", long_line, "MMMMM", " ", ""}));
  ASSERT_EQ(CountMasterRecipes(), 1);
  EXPECT_EQ(ReadMasterRecipe(1), 1);
  MasterLine line = MasterLines.At(1);
  EXPECT_EQ(line.Length(), 100u);
  recipelib::FoldText(line);
  EXPECT_EQ(line, std::string(100, 'e'));
}

TEST_F(MasterReader, ReadsRecipesInAnyOrder) {
  Open(DosLines({Header, " ", "first", "one", Header, " ", "second", "two", "MMMMM", " ", ""}));
  ASSERT_EQ(CountMasterRecipes(), 2);
  EXPECT_EQ(ReadMasterRecipe(2), 2);
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"second", "two"}));
  EXPECT_EQ(ReadMasterRecipe(1), 2);
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"first", "one"}));
  EXPECT_EQ(ReadMasterRecipe(2), 2);
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"second", "two"}));
}

TEST_F(MasterReader, GrowsForLongRecipes) {
  std::vector<std::string> lines = {Header, " "};
  // The table starts with 512 lines and doubles to 1024 and then 2048; the lines stored before
  // must survive each growth.
  for (int i = 1; i <= 2000; ++i) lines.push_back("line " + std::to_string(i));
  lines.insert(lines.end(), {"MMMMM", " ", ""});
  Open(DosLines(lines));
  ASSERT_EQ(CountMasterRecipes(), 1);
  ASSERT_EQ(ReadMasterRecipe(1), 2000);
  EXPECT_EQ(MasterLines.At(1), "line 1");
  EXPECT_EQ(MasterLines.At(2000), "line 2000");
}

// A recipe larger than a piece of the reader's line store, its lines plain,
// longer than the usual line, or decoded: every line is kept whole, also
// when the recipe after it is read into the same store and when the file is
// read again from its start.
TEST_F(MasterReader, KeepsEveryLineOfARecipeOfManyMegabytes) {
  std::vector<std::string> big;
  std::vector<std::string> expected;
  for (int i = 1; i <= 60000; ++i) {
    std::string line = "Stir the batter, step " + std::to_string(i) + " - until smooth.";
    std::string decoded = line;
    if (i % 1000 == 0) {
      line += std::string(120, 'x');  // longer than a usual line: the first 100 characters
      decoded = line.substr(0, 100);
    } else if (i % 777 == 0) {
      line += " at 180\xF8" "F";  // the degree sign of code page 437
      decoded += " at 180\xF8" "F";
    }
    big.push_back(line);
    expected.push_back(decoded);
  }
  std::vector<std::string> lines = {Header, " "};
  lines.insert(lines.end(), big.begin(), big.end());
  lines.insert(lines.end(), {Header, " ", "small", "one", "MMMMM", " ", ""});
  Open(DosLines(lines));
  ASSERT_EQ(CountMasterRecipes(), 2);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(ReadMasterRecipe(1), 60000);
    EXPECT_EQ(Lines(60000), expected);
    ASSERT_EQ(ReadMasterRecipe(2), 2);
    EXPECT_EQ(Lines(2), (std::vector<std::string>{"small", "one"}));
  }
}

TEST_F(MasterReader, TheLastRecipeOfACutOffFileRunsToItsLastLine) {
  struct Case {
    const char* name;
    std::vector<std::string> end;       // the file's last three lines
    std::vector<std::string> expected;  // the last recipe's lines
  };
  const Case cases[] = {
      {"an export's trailer", {" ", "MMMMM", ""}, {"title", "more"}},
      {"a dashed trailer, trimmed", {"", "  -----  ", "  "}, {"title", "more"}},
      {"empty lines only", {"", " ", ""}, {"title", "more"}},
      {"cut off", {"step 1", "step 2", "step 3"}, {"title", "more", "step 1", "step 2", "step 3"}},
      {"text, an empty line and MMMMM", {"step 1", "", "MMMMM"},
       {"title", "more", "step 1", "", "MMMMM"}},
      {"filtered as every recipe line", {"\x01", "x\tx", "MMMMM"},
       {"title", "more", "", "x x", "MMMMM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {Header, " ", "first", Header, " ", "title", "more"};
    lines.insert(lines.end(), c.end.begin(), c.end.end());
    Open(DosLines(lines));
    ASSERT_EQ(CountMasterRecipes(), 2);
    EXPECT_EQ(ReadMasterRecipe(1), 1);
    const auto n = static_cast<std::size_t>(ReadMasterRecipe(2));
    EXPECT_EQ(Lines(n), c.expected);
  }
}

TEST_F(MasterReader, EndsAtCtrlZ) {
  // The file ends at the Ctrl-Z: what follows it is never read.
  Open(DosLines({Header, " ", "title", "more", "MMMMM", " ", ""}) + "\x1A" +
       DosLines({Header, " ", "hidden"}));
  // Reading past the Ctrl-Z would find a second header and count 2.
  ASSERT_EQ(CountMasterRecipes(), 1);
  EXPECT_EQ(ReadMasterRecipe(1), 2);
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"title", "more"}));
}

}  // namespace
}  // namespace mastimpt
