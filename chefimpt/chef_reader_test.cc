// The Compu-Chef reader in this process: counting, reading blocks and taking
// the fields out of them, on small exports written to a temporary directory.
#include "chefimpt/chef_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recipelib/character_folding.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/testing/test_support.h"

namespace chefimpt {
namespace {

using recipelib::testing::RunInChild;
using recipelib::testing::RunResult;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

// 15 spaces stand before the marker's 34 characters, so the line is 49 characters long. Counting
// and block reading must therefore find the marker away from column 1, and ExtractChefFields has
// leading spaces to remove from it.
const std::string Marker = "               *** Recipe Via Compu-Chef (tm) ***";
const std::string UnexpectedEnd = "Error: unexpected end of file,  program halted\n";

// Joins lines, each followed by CR LF, as an export holds them.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A nutrition line: `left` in columns 1 to 35, `right` from column 36.
std::string Row(const std::string& left, const std::string& right) {
  // Widening `left` to 35 columns first puts `right` at column 36 whatever the length of `left`.
  // "Calories     per serving: 250" has 29 characters and gets 6 spaces; a `left` longer than 35
  // would be cut.
  std::string row = left;
  row.resize(35, ' ');
  return row + right;
}

std::string Padded(const std::string& text) {
  std::string line = text;
  line.resize(100, ' ');
  return line;
}

class ChefReader : public ::testing::Test {
 protected:
  // Runs before each test, since the reader works on global state: Spaces100 must be built and
  // RecipeLines must have its room before a block is read.
  void SetUp() override { InitChefConverter(); }
  void TearDown() override { recipelib::platform::Close(recipelib::SourceFile); }

  // Makes `bytes` the open source file.
  void OpenExport(const std::string& bytes) {
    // SourceFile is global and a test may call this several times, so the file of the previous
    // case is closed before EXPORT.TXT is written anew.
    recipelib::platform::Close(recipelib::SourceFile);
    const std::string path = dir_.File("EXPORT.TXT");
    WriteFileBytes(path, bytes);
    // A failed ASSERT_EQ leaves only this function. The calling test is marked as failed but runs
    // on with whatever SourceFile then is.
    ASSERT_EQ(recipelib::platform::OpenForReading(recipelib::SourceFile, path),
              recipelib::platform::FileResult::Ok);
  }

  // Reads the first block of an export of `lines` and extracts its fields.
  void ReadFirstBlock(const std::vector<std::string>& lines) {
    // `lines` must include a marker line: ReadChefBlock ends the program at an end of file before
    // one, and here that program is the test run itself. Extraction has to follow the read, as it
    // works on the block in RecipeLines.
    OpenExport(DosLines(lines));
    ReadChefBlock();
    ExtractChefFields();
  }

  std::string Line(int number) { return std::string(RecipeLineAt(number).View()); }

  // Line `number` as ExtractChefFields widened it: its text, then spaces up
  // to its width.
  std::string Widened(int number) {
    // Only meaningful after ExtractChefFields, which sets Widths; after ReadChefBlock alone the
    // entry does not belong to this line. The stored text lacks its widening spaces, so they are
    // put back here: "leading" with width 97 gets 90 spaces. A width smaller than the text would
    // cut it and so fail the comparison too.
    std::string line = Line(number);
    line.resize(RecipeLines.Widths[static_cast<std::size_t>(number - 1)], ' ');
    return line;
  }

  TempDir dir_;
};

TEST_F(ChefReader, CountsMarkerLinesAndRewinds) {
  struct Case {
    const char* name;
    std::string bytes;
    int count;
  };
  // The marker placed after 80 spaces would end in column 114, so the first 100 characters hold
  // only 20 of its 34.
  const Case cases[] = {
      {"three markers, text around one",
       DosLines({"a", Marker, "b", "xx *** Recipe Via Compu-Chef (tm) *** yy", "c", Marker}), 3},
      {"no marker", DosLines({"a", "b"}), 0},
      {"empty file", "", 0},
      {"marker after column 100 is not seen",
       DosLines({std::string(80, ' ') + "*** Recipe Via Compu-Chef (tm) ***"}), 0},
      {"a tab inside the marker is not filtered away when counting",
       DosLines({"*** Recipe Via Compu-\tChef (tm) ***"}), 0},
      {"last marker without line end", "a\r\n" + Marker, 1},
      {"nothing after Ctrl-Z counts", DosLines({Marker}) + "\x1A" + DosLines({Marker}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenExport(c.bytes);
    EXPECT_EQ(CountChefRecipes(), c.count);
    // Reading a line after the count shows that the file is back at its start. The expected text
    // is the export up to its first CR, at most 100 characters of it; the empty file has no CR, so
    // substr takes the whole, empty text.
    ChefLine first;
    recipelib::ReadLineChecked(recipelib::SourceFile, first);
    EXPECT_EQ(first.View(), c.bytes.substr(0, c.bytes.find('\r')).substr(0, 100));
  }
}

TEST_F(ChefReader, ReadsBlocksUpToTheirMarkerLines) {
  OpenExport(DosLines({"one", "two", Marker, "three", Marker}));
  ReadChefBlock();
  // The marker line counts as part of its block: two lines and the marker make 3. The second block
  // makes 2, and its lines take the places from entry 0 again.
  ASSERT_EQ(RecipeLines.Count, 3);
  EXPECT_EQ(Line(1), "one");
  EXPECT_EQ(Line(3), Marker);
  ReadChefBlock();
  ASSERT_EQ(RecipeLines.Count, 2);
  EXPECT_EQ(Line(1), "three");
}

TEST_F(ChefReader, FiltersEveryStoredLine) {
  // The literal is split after "\xE9" and "\xF8" because the letters that follow, "d" and "f", are
  // hex digits and would be read as part of the escape.
  OpenExport(
      DosLines({"a\tb\fc\xE9"
                "d~e\xF8"
                "f",
                Marker}));
  ReadChefBlock();
  // Decoded, the tab is a blank, the form feed goes, "\xE9" after a letter
  // is a Windows-1252 "\xC3\xA9" that folds to "e"; "\xF8" between letters
  // is the Windows-1252 "\xC3\xB8" of the same recipe, folded to "o".
  ChefLine line = RecipeLineAt(1);
  // The stored line may still hold characters to be folded, so the comparison needs this step. The
  // "~" survives it, since only ExtractChefFields turns it into the degree sign.
  recipelib::FoldText(line);
  EXPECT_EQ(line, "a bced~eof");
}

TEST_F(ChefReader, KeepsTheFirst100CharactersOfALongLine) {
  const std::string long_line = std::string(100, 'a') + std::string(50, 'b');
  OpenExport(DosLines({long_line, "next", Marker}));
  ReadChefBlock();
  // The 50 characters past column 100 are dropped with their line. Were they left in the file,
  // they would show up as a line of their own and the count would be 4.
  ASSERT_EQ(RecipeLines.Count, 3);
  EXPECT_EQ(Line(1), std::string(100, 'a'));
  EXPECT_EQ(Line(2), "next");
}

TEST_F(ChefReader, ReadsARecipeLongerThan255LinesWhole) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 400; ++i) lines.push_back("line " + std::to_string(i));
  lines.push_back(Marker);
  lines.push_back("after");
  lines.push_back(Marker);
  OpenExport(DosLines(lines));
  ReadChefBlock();
  // 400 lines and the marker exceed the 255 lines the tables start with, so they must grow in the
  // middle of a block without losing what was already read.
  ASSERT_EQ(RecipeLines.Count, 401);
  EXPECT_EQ(Line(400), "line 400");
  EXPECT_EQ(Line(401), Marker);
  ReadChefBlock();
  ASSERT_EQ(RecipeLines.Count, 2);
  EXPECT_EQ(Line(1), "after");
  EXPECT_GE(RecipeLines.Places.size(), 401u);  // the table keeps its size
}

TEST_F(ChefReader, AcceptsTheEndOfFileRightAfterAMarkerLine) {
  for (const std::string& bytes : {DosLines({"a", Marker}), "a\r\n" + Marker}) {
    SCOPED_TRACE(recipelib::testing::Escaped(bytes));
    OpenExport(bytes);
    ReadChefBlock();
    EXPECT_EQ(RecipeLines.Count, 2);
  }
}

TEST_F(ChefReader, StopsAtAnEndOfFileBeforeTheMarkerLine) {
  OpenExport(DosLines({"a", Marker, "b", "c"}));
  // The stop ends the whole process, so the reads run in a child, which goes on with the file
  // opened above. The first read takes "a" and the marker; the second gets "b" and "c" and meets
  // the end of the file.
  const RunResult run = RunInChild(
      [] {
        ReadChefBlock();
        ReadChefBlock();
      },
      "", "");
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_EQ(run.Output, UnexpectedEnd);
}

TEST_F(ChefReader, CleansTheLinesOfTheBlock) {
  ReadFirstBlock(
      {"   leading", "      ", "", "trailing   ", "350~F", "  INGREDIENTS", "DIRECTIONS:", Marker});
  // Widened to 100 first, so a line loses its leading spaces from its width.
  EXPECT_EQ(Widened(1), "leading" + std::string(90, ' '));
  // Widened to 100 characters, a line of six spaces and an empty line are both nothing but leading
  // spaces, so both end with width 0.
  EXPECT_EQ(Widened(2), "");
  EXPECT_EQ(Widened(3), "");
  EXPECT_EQ(Widened(4), Padded("trailing"));
  EXPECT_EQ(Widened(5), Padded("350\xF8"
                            "F"));
  // A heading line is replaced whole: the colon after DIRECTIONS goes too, and the width is that
  // of the three characters put in, not 100.
  EXPECT_EQ(Widened(6), "<I>");
  EXPECT_EQ(Widened(7), "<P>");
  // 100 less the 15 leading spaces gives a width of 85: 34 characters of marker and 51 spaces.
  EXPECT_EQ(Widened(8), "*** Recipe Via Compu-Chef (tm) ***" + std::string(51, ' '));
}

// The text is moved and widened sixteen characters at a time where a block
// fits in the line's room, one by one elsewhere: every length of text after
// leading spaces of every width that matters, up to lines of 100.
TEST_F(ChefReader, CleansLinesOfEveryLengthAfterLeadingSpaces) {
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  for (const std::size_t leading : {0, 1, 2, 10, 15, 16, 17, 40}) {
    for (std::size_t length = 1; leading + length <= 100; ++length) {
      std::string text;
      // Steps of 7 through 26 letters repeat only after 26 characters, so a character moved to a
      // wrong place nearby shows up. With 1 leading space the text begins "bip". Lower case
      // letters also keep the lines from being taken as headings.
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (i * 7 + leading) % 26);
      // A tilde at the end, where the widening begins.
      if (length % 5 == 0) text.back() = '~';
      lines.push_back(std::string(leading, ' ') + text);
      std::replace(text.begin(), text.end(), '~', '\xF8');
      // The leading spaces come off the widened line, so 16 of them leave a width of 84 whatever
      // the length of the text.
      text.resize(100 - leading, ' ');
      expected.push_back(text);
    }
  }
  lines.push_back(Marker);
  // All the lines, 699 and the marker, go through as one block, which also takes the extraction
  // well past 255 lines.
  ReadFirstBlock(lines);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Widened(static_cast<int>(i) + 1), expected[i]) << "line " << i + 1 << ": " << lines[i];
  }
}

TEST_F(ChefReader, TakesOnlyLinesThatBeginWithAHeadingWordAsHeadings) {
  ReadFirstBlock({"   INGREDIENTS", "----MARINADE----", "  ----BASTING INGREDIENTS----",
                  "***** DIRECTIONS for Soup *****", "  DIRECTIONS", "see DIRECTIONS above",
                  "INGREDIENTSDIRECTIONS", "Directions", Marker});
  EXPECT_EQ(Widened(1), "<I>");
  EXPECT_EQ(Widened(2), Padded("----MARINADE----"));
  // The text has 27 characters and its two leading spaces are gone from the width: 27 + 71 = 98.
  EXPECT_EQ(Widened(3), "----BASTING INGREDIENTS----" + std::string(71, ' '));
  EXPECT_EQ(Widened(4), Padded("***** DIRECTIONS for Soup *****"));
  EXPECT_EQ(Widened(5), "<P>");
  EXPECT_EQ(Widened(6), Padded("see DIRECTIONS above"));
  EXPECT_EQ(Widened(7), "<I>");  // begins with the ingredient word
  EXPECT_EQ(Widened(8), Padded("Directions"));  // case matters
  EXPECT_EQ(ChefFields.Title, "DIRECTIONS for Soup");
}

TEST_F(ChefReader, TakesTheFieldsOutOfTheLabelledLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // A pointer to member, so that one loop can check a different field in each case.
    ChefLine ChefFieldsType::*field;
    const char* expected;
  };
  const auto title = &ChefFieldsType::Title;
  const auto categories = &ChefFieldsType::Categories;
  const auto servings = &ChefFieldsType::Servings;
  // Servings keep only their value, while the five note texts keep their label. In "see
  // Categories: Soups" the 11 characters of the label's width are cut from the start, "see
  // Categor", which leaves "ies: Soups"; the space after the colon goes and the closing colon
  // comes, giving "ies:Soups:". A line that begins with INGREDIENTS has already become "<I>" when
  // the categories label is looked for, so it sets nothing.
  const Case cases[] = {
      {"title between star runs", {"        ***** Chicken Soup *****"}, title, "Chicken Soup"},
      {"empty title", {"*****  *****"}, title, ""},
      {"title with a heading word is copied before it is replaced",
       {"***** INGREDIENTS Bread *****"},
       title,
       "INGREDIENTS Bread"},
      {"one star run only is no title", {"***** Chicken Soup"}, title, ""},
      {"categories",
       {"Categories: Main Dish   Poultry     Quick"},
       categories,
       "Main Dish:Poultry:Quick:"},
      {"no category", {"Categories:"}, categories, ":"},
      {"the last categories line counts",
       {"Categories: Soups", "Categories: Breads   Rolls"},
       categories,
       "Breads:Rolls:"},
      {"single spaces stay inside a name", {"Categories: Main  Dish"}, categories, "Main  Dish:"},
      {"a long run of spaces makes one colon", {"Categories: A       B"}, categories, "A:B:"},
      {"spaces after a colon go", {"Categories: A : B"}, categories, "A :B:"},
      {"colons meet after the spaces between them went",
       {"Categories: A   :B"},
       categories,
       "A::B:"},
      {"a run of colons becomes one", {"Categories: A::: B"}, categories, "A:B:"},
      {"a label in the middle of a line: its width is cut from the start",
       {"see Categories: Soups"},
       categories,
       "ies:Soups:"},
      {"a label without its colon is no label", {"Categories Soups"}, categories, ":"},
      {"servings", {Row("Calories     per serving: 250", "Number of Servings: 4")}, servings, "4"},
      {"no servings value",
       {Row("Calories     per serving: 250", "Number of Servings:")},
       servings,
       "1"},
      {"no servings line", {"nothing"}, servings, "1"},
      {"calories",
       {Row("Calories     per serving: 250", "Number of Servings: 4")},
       &ChefFieldsType::Calories,
       "Calories     per serving: 250"},
      {"fat grams",
       {Row("Fat grams    per serving: 10", "Approx. Cook Time: 1 hr")},
       &ChefFieldsType::FatGrams,
       "Fat grams    per serving: 10"},
      {"cook time",
       {Row("Fat grams    per serving: 10", "Approx. Cook Time: 1 hr")},
       &ChefFieldsType::CookTime,
       "Approx. Cook Time: 1 hr"},
      {"cholesterol",
       {Row("Cholesterol  per serving: 5", "Marks: Easy")},
       &ChefFieldsType::Cholesterol,
       "Cholesterol  per serving: 5"},
      {"marks",
       {Row("Cholesterol  per serving: 5", "Marks: Easy")},
       &ChefFieldsType::Marks,
       "Marks: Easy"},
      {"a heading line sets no later field", {"INGREDIENTS Categories: Soups"}, categories, ":"},
      {"degree sign in a field", {"***** Bake at 350~ *****"}, title, "Bake at 350\xF8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = c.lines;
    lines.push_back(Marker);
    ReadFirstBlock(lines);
    EXPECT_EQ(ChefFields.*c.field, c.expected);
  }
}

// MakeColonList the plain way: each replacement repeated until the text
// holds nothing more to replace.
std::string ColonListByRepeatedSearch(std::string text) {
  // Only the first of three spaces becomes a colon, then the search starts over. Five spaces thus
  // turn into three colons and two spaces, which the next two loops bring down to one colon.
  for (std::size_t at = text.find("   "); at != std::string::npos; at = text.find("   ")) {
    text[at] = ':';
  }
  // Must run before spaces are removed. "A   :B" is "A:  :B" by now, with no two colons side by
  // side; they meet only in the last loop, and the result keeps both: "A::B:".
  for (std::size_t at = text.find("::"); at != std::string::npos; at = text.find("::")) {
    text.erase(at, 1);
  }
  for (std::size_t at = text.find(": "); at != std::string::npos; at = text.find(": ")) {
    text.erase(at + 1, 1);
  }
  // The closing colon is added whatever the text ends in: an empty text gives ":", and three
  // spaces, already reduced to ":", give "::".
  return text + ":";
}

TEST(MakeColonList, EqualsTheRepeatedSearchAndReplace) {
  // The last text fills all 100 characters of the field. It still leaves room for the closing
  // colon, because its 99 spaces shrink to one: ":x:".
  std::vector<std::string> texts = {"",       "Soups", "Main Dish   Poultry     Quick",
                                    "A   :B", "A : B", "A:::  :  B",
                                    "   ",    " ",     std::string(99, ' ') + "x"};
  // Texts of letters, colons and spaces from a fixed seed, up to the
  // field's 99 characters (the list's last colon still fits).
  unsigned seed = 2024;
  auto next = [&seed](unsigned below) { return recipelib::testing::NextSeeded(seed, below); };
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const unsigned length = next(100);
    while (text.size() < length) text += " :a"[next(3)];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE("[" + text + "]");
    ChefLine categories;
    categories.Assign(text);
    MakeColonList(categories);
    EXPECT_EQ(std::string(categories.View()), ColonListByRepeatedSearch(text));
  }
}

TEST_F(ChefReader, EmptiesTheFieldsBeforeEachRecipe) {
  OpenExport(
      DosLines({"***** Soup *****", "Categories: Soups",
                Row("Calories     per serving: 250", "Number of Servings: 4"),
                Row("Fat grams    per serving: 10", "Approx. Cook Time: 1 hr"),
                Row("Cholesterol  per serving: 5", "Marks: Easy"), Marker, "plain", Marker}));
  ReadChefBlock();
  ExtractChefFields();
  // Shows that the first recipe did fill a field; otherwise the empty fields checked below would
  // prove nothing.
  EXPECT_EQ(ChefFields.Categories, "Soups:");
  ReadChefBlock();
  ExtractChefFields();
  EXPECT_EQ(ChefFields.Title, "");
  // The colon and the "1" below are what an emptied field becomes when no line sets it, not
  // remains of the first recipe.
  EXPECT_EQ(ChefFields.Categories, ":");
  EXPECT_EQ(ChefFields.Servings, "1");
  EXPECT_EQ(ChefFields.Calories, "");
  EXPECT_EQ(ChefFields.FatGrams, "");
  EXPECT_EQ(ChefFields.Cholesterol, "");
  EXPECT_EQ(ChefFields.CookTime, "");
  EXPECT_EQ(ChefFields.Marks, "");
}

TEST_F(ChefReader, AcceptsBlankLinesAfterTheLastRecipe) {
  // The last three spaces have no line end, so the check must also accept an unfinished blank
  // line.
  OpenExport(DosLines({Marker, "", "     ", ""}) + "   ");
  ReadChefBlock();
  CheckChefSourceEnd();
  // The check has to read to the very end of the file, not stop at the first blank line.
  EXPECT_TRUE(recipelib::platform::AtEnd(recipelib::SourceFile));
}

TEST_F(ChefReader, StopsWhenTextFollowsTheLastRecipe) {
  struct Case {
    const char* name;
    std::string rest;
  };
  // The tab case holds only blanks to the eye, but a tab is not a space and counts as text. In the
  // last case the "x" comes after an empty line and has no line end, so neither may end the search
  // early.
  const Case cases[] = {
      {"a recipe without its marker", DosLines({"", "***** Cut off *****", "INGREDIENTS"})},
      {"a tab", DosLines({"  \t  "})},
      {"a last line without line end", "\r\n  x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenExport(DosLines({Marker}) + c.rest);
    const RunResult run = RunInChild(
        [] {
          // Takes just the marker line, so that the check starts exactly at `rest`.
          ReadChefBlock();
          CheckChefSourceEnd();
        },
        "", "");
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Output, UnexpectedEnd);
  }
}

}  // namespace
}  // namespace chefimpt
