// CHEFIMPT from end to end: the real program in a temporary directory, the
// answer on its standard input, RECIPE.TXT and the console compared byte for
// byte. The failure paths run the flow in a child of this process with a
// planned file fault.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chefimpt/chef_flow.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/fault_sweep.h"
#include "recipelib/testing/test_support.h"

namespace chefimpt {
namespace {

using recipelib::testing::DosLines;
using recipelib::testing::FileExists;
using recipelib::testing::PaddedTo79;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunInChild;
using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::SameBytes;
using recipelib::testing::MakeSymbolicLink;
using recipelib::testing::PseudoTerminalsAvailable;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

// Checks complete conversions by exit code, console text and the bytes of RECIPE.TXT. SoupRecipe
// and CakeRecipe give export lines, SoupRecord and CakeRecord the records they must become, so a
// change to one of a pair needs the same change in the other. Most tests fill a local Conversion
// and pass it to ExpectConversion, which runs the program and puts the banner before the expected
// console text. The fault tests call ConvertExport in a child run instead, where a failing file
// operation can be planned. The wider checks, such as pipes, the break key and several sources,
// are left to shared helpers that get the program and its inputs.
const std::string Program = CHEFIMPT_PATH;

// Runs chefimpt in this process on EXPORT.TXT of the current folder, for the
// child runs that plan a failing file operation first.
[[noreturn]] void ConvertExport() {
  // argv needs writable strings and a closing null pointer, as main gets them; the count 2 leaves
  // the null out. RunChefimpt must end the process, since returning from a [[noreturn]] function
  // is undefined, so this may only run in a child.
  std::string program = "chefimpt";
  std::string source = "EXPORT.TXT";
  char* argv[] = {program.data(), source.data(), nullptr};
  RunChefimpt(2, argv);
}

// Recipes are counted by this line and not by their titles: a titled recipe without it adds
// nothing to the number in the question.
const std::string Marker = "               *** Recipe Via Compu-Chef (tm) ***";
// The first line of each record. The fault sweep also gets it, as the opening of a record.
const std::string Start = "<S>------------------------- Mealwright -------------------------";
// ExpectConversion expects exit code 3 when the console text ends with this line, so the wording
// also decides which code is checked.
const std::string UnexpectedEnd = "Error: unexpected end of file,  program halted\n";

// A nutrition line: `left` in columns 1 to 35, `right` from column 36.
std::string Row(const std::string& left, const std::string& right) {
  std::string row = left;
  // Pads or cuts to 35 characters, so the second label of the line starts at column 36.
  row.resize(35, ' ');
  return row + right;
}

// A note line of the record: exactly 47 characters.
std::string Note(const std::string& text) {
  std::string note = text;
  // Only the five note fields have this fixed width. Direction lines are written without padding
  // and stand in the records as plain strings.
  note.resize(47, ' ');
  return note;
}

// Only the padding at the end is added here; the caller lays out the columns. Amounts are aligned
// to the right on the widest amount of the recipe and units padded to the widest unit, with two
// spaces between columns.
std::string Ingredient(const std::string& text) { return std::string(PaddedTo79(text).View()); }

std::string Banner() { return recipelib::testing::ExpectedBanner(recipelib::ProgramKind::Chef); }

// `answer` is the letter shown after the question, not the key pressed: a small y shows as Y, and
// input that ends without an answer shows as N.
std::string Question(int count, char answer) {
  return recipelib::testing::ExpectedQuestion(count, answer);
}

std::string Summary() { return recipelib::testing::ExpectedSummary(recipelib::ProgramKind::Chef); }

// The two-recipe export with every labelled line, and its records.
std::vector<std::string> SoupRecipe() {
  // The empty line before DIRECTIONS belongs to the ingredients and returns in the record as a
  // blank ingredient line. The empty lines after that heading and before the marker are dropped,
  // while the one between the two paragraphs stays.
  return {"",
          "          ***** Chicken Soup *****",
          "",
          "Categories: Soups   Poultry     Quick",
          Row("Calories     per serving: 210", "Number of Servings: 6"),
          Row("Fat grams    per serving: 7", "Approx. Cook Time: 1 hr"),
          Row("Cholesterol  per serving: 45", "Marks: Easy"),
          "",
          "          INGREDIENTS",
          "  1    whole   chicken",
          "  2 cups   water",
          "  1/2 tsp  salt",
          "",
          "          DIRECTIONS",
          "",
          "Simmer the chicken in the water for about one hour, until tender.",
          "",
          "Add salt.",
          "",
          Marker};
}

std::vector<std::string> CakeRecipe() {
  // Differs from the soup where the reading could go wrong: Marks has no value, the amount 1 1/2
  // contains a space, the eggs have no unit, and no empty line stands before DIRECTIONS.
  return {"",
          "          ***** Apple Cake *****",
          "",
          "Categories: Baking",
          Row("Calories     per serving: 320", "Number of Servings: 8"),
          Row("Fat grams    per serving: 12", "Approx. Cook Time: 45 min"),
          Row("Cholesterol  per serving: 60", "Marks:"),
          "",
          "          INGREDIENTS",
          "  3    large  apples, sliced",
          "  1 1/2 cups  flour",
          "  3/4 cup  sugar",
          "  2    eggs",
          "          DIRECTIONS",
          "Bake at 350~F for 45 minutes.",
          Marker};
}

std::string SoupRecord() {
  // The servings move up to the fourth line, the categories are joined with a colon after each,
  // and cook time and marks follow the three nutrition notes. The first direction breaks after 46
  // characters, since "hour," would bring it to 51 and the limit is 47; the space at the break
  // stays on the line.
  return DosLines({Start,
                   "Chicken Soup",
                   "",
                   "6",
                   "Soups:Poultry:Quick:",
                   "<I>",
                   Ingredient("  1  whole  chicken"),
                   Ingredient("  2  cups   water"),
                   Ingredient("1/2  tsp    salt"),
                   Ingredient(""),
                   "<P>",
                   Note("Calories     per serving: 210"),
                   Note("Fat grams    per serving: 7"),
                   Note("Cholesterol  per serving: 45"),
                   Note("Approx. Cook Time: 1 hr"),
                   Note("Marks: Easy"),
                   "",
                   "Simmer the chicken in the water for about one ",
                   "hour, until tender.",
                   "",
                   "Add salt."});
}

std::string CakeRecord() {
  // The widest amount, "1 1/2", makes the amount column 5 wide, so 3 gets four spaces before it;
  // the widest unit, "large", makes the unit column 5 wide, so nine spaces stand between 2 and
  // eggs. The tilde of the export becomes 0xF8, the degree sign of code page 437. The literal is
  // split after it because the F would otherwise be read as another hex digit.
  return DosLines({Start, "Apple Cake", "", "8", "Baking:", "<I>",
                   Ingredient("    3  large  apples, sliced"), Ingredient("1 1/2  cups   flour"),
                   Ingredient("  3/4  cup    sugar"), Ingredient("    2         eggs"), "<P>",
                   Note("Calories     per serving: 320"), Note("Fat grams    per serving: 12"),
                   Note("Cholesterol  per serving: 60"), Note("Approx. Cook Time: 45 min"),
                   Note("Marks:"), "",
                   "Bake at 350\xF8"
                   "F for 45 minutes."});
}

// A record's head for the given title, servings and categories, with an
// empty ingredient section and empty notes, up to the empty line after them.
std::vector<std::string> PlainHead(const std::string& title, const std::string& servings,
                                   const std::string& categories) {
  // "<P>" follows "<I>" at once, so this head serves only recipes without ingredient lines; the
  // other cases write theirs out. The five empty notes are there even when the export has no
  // labelled line.
  return {Start,    title,    "",       servings, categories, "<I>", "<P>",
          Note(""), Note(""), Note(""), Note(""), Note(""),   ""};
}

std::vector<std::string> Joined(std::vector<std::string> lines,
                                const std::vector<std::string>& more) {
  // `lines` is taken by value, so the caller's list stays as it was.
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// One run and what it must leave behind. The cases fill it by position, so the order of the fields
// matters. It is a different type from recipelib::testing::Conversion, which holds what a run
// really gave.
struct Conversion {
  const char* name;
  std::string source;   // the export's bytes
  std::string answer;   // standard input
  std::string console;  // what follows the banner
  std::string recipe;   // RECIPE.TXT
};

// Converts c.source with c.answer and compares the console and RECIPE.TXT;
// with `old_recipe`, RECIPE.TXT holds it before the run.
void ExpectConversion(const Conversion& c,
                      const std::optional<std::string>& old_recipe = std::nullopt) {
  // The checks below do not stop the test, so the trace is what tells which case of a table
  // failed.
  SCOPED_TRACE(c.name);
  const recipelib::testing::Conversion got =
      recipelib::testing::ConvertInFolder(Program, "EXPORT.TXT", c.source, c.answer, old_recipe);
  // The unexpected-end stop has a code of its own.
  EXPECT_EQ(got.Run.ExitCode, c.console.ends_with(UnexpectedEnd) ? 3 : 0);
  EXPECT_TRUE(SameBytes(got.Run.Output, Banner() + c.console));
  EXPECT_TRUE(SameBytes(got.Recipes, c.recipe));
}

TEST(Chefimpt, ConvertsAnExportWithEveryLabelledLine) {
  ExpectConversion({"two recipes", DosLines(Joined(SoupRecipe(), CakeRecipe())), "Y",
                    Question(2, 'Y') + "Chicken Soup\nApple Cake\n" + Summary(),
                    SoupRecord() + CakeRecord()});
}

// A marker line alone makes a recipe: without labelled lines it gets an empty title, 1 serving and
// a bare colon for the categories. Text without a marker counts as 0 and brings a line that says
// why, while an empty export counts as 0 without that line. What follows the last marker may be
// missing, down to its own line end, or be blank with spaces of any tested length, and the run
// still ends normally.
TEST(Chefimpt, ConvertsTheEdgesOfARecipe) {
  // The label takes 26 characters, so the text is 60 long and the 47 of a note keep 21 of the
  // nines. It also pushes "Number of Servings" past column 36, and the servings must still be
  // found there.
  const std::string long_calories = "Calories     per serving: " + std::string(34, '9');
  // The console and the record spell the same text differently. For the title byte 0x82 the
  // console shows an accented e in UTF-8, while the record has a plain e; the tilde becomes a
  // UTF-8 degree sign on one side and the single byte 0xF8 on the other. A one-half sign right
  // after a digit gets a space before it, so that 1 and 1/2 read as "1 1/2" and not as 11/2. In
  // the first case the keys x, 1, Enter and Escape must pass without being taken as an answer.
  const Conversion cases[] = {
      {"other keys are ignored and a small y answers", DosLines(SoupRecipe()), "x1\r\x1by",
       Question(1, 'Y') + "Chicken Soup\n" + Summary(), SoupRecord()},
      {"no labelled line: empty fields, servings 1, categories a colon",
       DosLines({"INGREDIENTS", "DIRECTIONS", "Stir.", Marker}), "Y",
       Question(1, 'Y') + "\n" + Summary(), DosLines(Joined(PlainHead("", "1", ":"), {"Stir."}))},
      {"empty title, servings without value, no category",
       DosLines({"*****  *****",
                 "Categories:", Row("Calories     per serving:", "Number of Servings:"),
                 "INGREDIENTS", "DIRECTIONS", Marker}),
       "Y", Question(1, 'Y') + "\n" + Summary(),
       DosLines({Start, "", "", "1", ":", "<I>", "<P>", Note("Calories     per serving:"), Note(""),
                 Note(""), Note(""), Note(""), ""})},
      {"a note longer than 47 characters is cut",
       DosLines({"***** Long *****", long_calories + "   Number of Servings: 2", "INGREDIENTS",
                 "DIRECTIONS", Marker}),
       "Y", Question(1, 'Y') + "Long\n" + Summary(),
       DosLines({Start, "Long", "", "2", ":", "<I>", "<P>", long_calories.substr(0, 47), Note(""),
                 Note(""), Note(""), Note(""), ""})},
      {"blank lines at both ends and between paragraphs of the directions",
       DosLines({"***** Toast *****", "INGREDIENTS", "1 slice bread", "DIRECTIONS", "", "Toast it.",
                 "", "", "Eat it.", "", Marker}),
       "Y", Question(1, 'Y') + "Toast\n" + Summary(),
       DosLines({Start, "Toast", "", "1", ":", "<I>", Ingredient("1    slice bread"), "<P>",
                 Note(""), Note(""), Note(""), Note(""), Note(""), "", "Toast it.", "", "",
                 "Eat it."})},
      {"filtered bytes and the degree sign on the console",
       DosLines({"***** Gr\x82tin at 200~ *****", "INGREDIENTS", "2 cups\t mi\xE9lk", "DIRECTIONS",
                 Marker}),
       "Y", Question(1, 'Y') + "Gr\xC3\xA9tin at 200\xC2\xB0\n" + Summary(),
       DosLines(Joined(
           {Start, "Gretin at 200\xF8", "", "1", ":", "<I>", Ingredient("2  cups  mielk"), "<P>"},
           {Note(""), Note(""), Note(""), Note(""), Note(""), ""}))},
      {"a UTF-8 export: the title shown as it is, every line spelled in ASCII",
       DosLines({"***** Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                 "e *****",
                 "INGREDIENTS", "1\xC2\xBD cups cr\xC3\xA8me", "DIRECTIONS",
                 "Bake at 375\xC2\xB0"
                 "F \xE2\x80\x94 not more.",
                 Marker}),
       "Y",
       Question(1, 'Y') +
           "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
           "e\n" +
           Summary(),
       DosLines(Joined(
           {Start, "Creme brulee", "", "1", ":", "<I>", Ingredient("1 1/2  cups  creme"), "<P>"},
           {Note(""), Note(""), Note(""), Note(""), Note(""), "",
            "Bake at 375\xF8"
            "F - not more."}))},
      {"an end of file right after the last marker line",
       DosLines(SoupRecipe()).substr(0, DosLines(SoupRecipe()).size() - 2), "Y",
       Question(1, 'Y') + "Chicken Soup\n" + Summary(), SoupRecord()},
      {"nothing after Ctrl-Z is read",
       DosLines(SoupRecipe()) + "\x1A" + DosLines({"***** Lost *****"}), "Y",
       Question(1, 'Y') + "Chicken Soup\n" + Summary(), SoupRecord()},
      {"blank lines after the last recipe", DosLines(Joined(SoupRecipe(), {"", "    ", ""})), "Y",
       Question(1, 'Y') + "Chicken Soup\n" + Summary(), SoupRecord()},
      {"a line of 300 spaces after the last recipe",
       DosLines(Joined(SoupRecipe(), {std::string(300, ' ')})), "Y",
       Question(1, 'Y') + "Chicken Soup\n" + Summary(), SoupRecord()},
      {"a second recipe without labelled lines keeps none of the first one's",
       DosLines(Joined(SoupRecipe(), {"INGREDIENTS", "DIRECTIONS", Marker})), "Y",
       Question(2, 'Y') + "Chicken Soup\n\n" + Summary(),
       SoupRecord() + DosLines(PlainHead("", "1", ":"))},
      {"no ingredient heading: no ingredient section",
       DosLines({"***** Tea *****", "1 tea bag", "DIRECTIONS", "Steep.", Marker}), "Y",
       Question(1, 'Y') + "Tea\n" + Summary(),
       DosLines(Joined(PlainHead("Tea", "1", ":"), {"Steep."}))},
      {"no direction heading: ingredients up to the marker line, no directions",
       DosLines({"***** Tea *****", "INGREDIENTS", "1 tea bag", Marker}), "Y",
       Question(1, 'Y') + "Tea\n" + Summary(),
       DosLines({Start, "Tea", "", "1", ":", "<I>", Ingredient("1    tea bag"), "<P>", Note(""),
                 Note(""), Note(""), Note(""), Note(""), ""})},
      {"answer N leaves a new RECIPE.TXT empty and still shows the summary", DosLines(SoupRecipe()),
       "n", Question(1, 'N') + Summary(), ""},
      {"no marker line: nothing to convert, and a line that says why",
       DosLines({"***** Tea *****", "INGREDIENTS"}), "Y",
       "No recipe found in EXPORT.TXT: it does not look like a Compu-Chef export\n" +
           Question(0, 'Y') + Summary(),
       ""},
      {"an empty export", "", "Y", Question(0, 'Y') + Summary(), ""},
      {"a file with line feeds only", "***** Tea *****\nINGREDIENTS\nDIRECTIONS\n" + Marker + "\n",
       "Y", Question(1, 'Y') + "Tea\n" + Summary(), DosLines(PlainHead("Tea", "1", ":"))},
  };
  for (const Conversion& c : cases) ExpectConversion(c);
}

// The marker count fixes how many recipes are converted. When text is left after them, the records
// already written stay, the closing summary is not shown and the exit code is 3.
TEST(Chefimpt, StopsAfterTheCountedRecipesWhenTextFollowsThem) {
  // In the second case byte 0x14 splits the tea's marker, so the count finds only the cake's and
  // asks about 1 recipe. The conversion drops the byte, ends the tea there and has then used up
  // its count, which leaves the cake as text that follows. A tab counts as text too, unlike the
  // spaces that may end an export.
  const Conversion cases[] = {
      {"a recipe cut off before its marker line",
       DosLines(Joined(SoupRecipe(), {"", "***** Cut Off *****", "INGREDIENTS", "1 cup rice"})),
       "Y", Question(1, 'Y') + "Chicken Soup\n" + UnexpectedEnd, SoupRecord()},
      {"a marker line that only the line filter completes",
       DosLines(Joined(
           {"***** Tea *****", "INGREDIENTS", "DIRECTIONS", "*** Recipe Via Compu-\x14" "Chef (tm) ***"},
           CakeRecipe())),
       "Y", Question(1, 'Y') + "Tea\n" + UnexpectedEnd, DosLines(PlainHead("Tea", "1", ":"))},
      {"a tab after the last marker line", DosLines(Joined(SoupRecipe(), {"", " \t "})), "Y",
       Question(1, 'Y') + "Chicken Soup\n" + UnexpectedEnd, SoupRecord()},
      {"an x after 300 spaces is text, however long the line",
       DosLines(Joined(SoupRecipe(), {"", std::string(300, ' ') + "x"})), "Y",
       Question(1, 'Y') + "Chicken Soup\n" + UnexpectedEnd, SoupRecord()},
  };
  for (const Conversion& c : cases) ExpectConversion(c);
}

// A heading word counts only at the start of a line, leading spaces aside. "----BASTING
// INGREDIENTS----" must stay an ingredient line, and DIRECTIONS inside a sentence must stay part
// of the directions.
TEST(Chefimpt, TakesOnlyLinesThatBeginWithAHeadingWordAsHeadings) {
  const std::vector<std::string> lines = {
      "",
      "          ***** Grilled Chicken *****",
      "Categories: Poultry",
      "          INGREDIENTS",
      "  2    lbs    chicken pieces",
      "  ----MARINADE----",
      "  1/2 cup  oil",
      "  1/4 cup  lemon juice",
      "  ----BASTING INGREDIENTS----",
      "  2 tbl  honey",
      "",
      "          DIRECTIONS",
      "Marinate the chicken for one hour.",
      "Grill it, basting as the DIRECTIONS on the sauce say.",
      Marker};
  // Sub-headings have neither amount nor unit, so they start in the text column: 3 for the amount,
  // 2 spaces, 3 for the unit and 2 spaces put 10 spaces before them. The last direction breaks at
  // 43 characters because "sauce" would bring it to 48.
  ExpectConversion(
      {"sub-headings and a heading word inside a direction", DosLines(lines), "Y",
       Question(1, 'Y') + "Grilled Chicken\n" + Summary(),
       DosLines({Start, "Grilled Chicken", "", "1", "Poultry:", "<I>",
                 Ingredient("  2  lbs  chicken pieces"), Ingredient("          ----MARINADE----"),
                 Ingredient("1/2  cup  oil"), Ingredient("1/4  cup  lemon juice"),
                 Ingredient("          ----BASTING INGREDIENTS----"),
                 Ingredient("  2  tbl  honey"), Ingredient(""), "<P>", Note(""), Note(""),
                 Note(""), Note(""), Note(""), "", "Marinate the chicken for one hour.",
                 "Grill it, basting as the DIRECTIONS on the ", "sauce say."})});
}

// The limits are exclusive: a fraction must be above 0.075 to become 1/8, and above 0.937 to round
// up to the next whole number. Rounding the written value to nine places first would turn
// .0750000001 into 0.075 and lose the 1/8.
TEST(Chefimpt, JudgesFractionsOnTheValueWritten) {
  struct Case {
    const char* line;      // an ingredient line
    const char* expected;  // as it is laid out
  };
  // Exactly 0.075 is tried as a decimal and as 3/40, and both must drop the fraction, leaving 4
  // and 2. The last line is a bare amount without unit or text.
  const Case cases[] = {
      {".0750000001 cup butter", "1/8  cup  butter"},  // just above 0.075
      {".9370000004 cup honey", "1  cup  honey"},     // just above 0.937
      {"4.075 cup water", "4  cup  water"},           // exactly 0.075: no fraction
      {"1/3 cup vinegar", "1/3  cup  vinegar"},       // exactly one third
      {"2 3/40 cup oil", "2  cup  oil"},              // 0.075 exactly, as a fraction
      {"0.0750000001", "1/8"},
  };
  for (const Case& c : cases) {
    // With a single ingredient the amount column is only as wide as that amount, so the expected
    // line starts without spaces. The export line also serves as the name of the case.
    ExpectConversion({c.line,
                      DosLines({"***** Test *****", "INGREDIENTS", c.line, "DIRECTIONS", Marker}),
                      "Y", Question(1, 'Y') + "Test\n" + Summary(),
                      DosLines(Joined({Start, "Test", "", "1", ":", "<I>", Ingredient(c.expected),
                                       "<P>"},
                                      {Note(""), Note(""), Note(""), Note(""), Note(""), ""}))});
  }
}

// An old file may hold corrections made by hand, so only the answer Y may touch it.
TEST(Chefimpt, KeepsAnOldRecipeFileUntilTheAnswerIsY) {
  const std::string old = DosLines({"corrected by hand"});
  // For "q" the key is ignored and the input then ends, which counts as N. After Y the file holds
  // the new record alone: the old text is replaced, not added to.
  const Conversion cases[] = {
      {"answer N", DosLines(SoupRecipe()), "n", Question(1, 'N') + Summary(), old},
      {"end of the input", DosLines(SoupRecipe()), "q", Question(1, 'N') + Summary(), old},
      {"answer Y replaces it", DosLines(SoupRecipe()), "Y",
       Question(1, 'Y') + "Chicken Soup\n" + Summary(), SoupRecord()},
  };
  for (const Conversion& c : cases) ExpectConversion(c, old);
}

TEST(Chefimpt, BreakKeyAtTheQuestionKeepsAnOldRecipeFile) {
  // The break key has to come from a terminal; the plain input the other tests use cannot send it.
  if (!PseudoTerminalsAvailable()) {
    GTEST_SKIP() << "the terminal tests need a pseudo-terminal (POSIX only)";
  }
  recipelib::testing::ExpectBreakKeyAtTheQuestionKeepsRecipeTxt(Program, "EXPORT.TXT",
                                                                DosLines(SoupRecipe()));
}

TEST(Chefimpt, LeavesNoRecipeTxtItMadeWithoutTheAnswerY) {
  // The export's name is given twice, as the argument and as the file to write, and the two must
  // agree.
  recipelib::testing::ExpectNoRecipeTxtLeftWithoutTheAnswerY(Program, {"EXPORT.TXT"},
                                                             {{"EXPORT.TXT", DosLines(SoupRecipe())}});
}

TEST(Chefimpt, RefusesRecipeTxtAsItsSource) {
  // Three ways to name the same file: plain, with a folder part, and through a symbolic link.
  // Comparing the argument with the name RECIPE.TXT would catch only the first.
  for (const std::string argument : {"RECIPE.TXT", "./RECIPE.TXT", "link.txt"}) {
    SCOPED_TRACE(argument);
    // A new folder for each name, so that the link of an earlier round is not in the way of the
    // next one.
    TempDir dir;
    WriteFileBytes(dir.File("RECIPE.TXT"), DosLines(SoupRecipe()));
    // Without symbolic links (Windows, mostly) that case is left out.
    if (!MakeSymbolicLink("RECIPE.TXT", dir.File("link.txt")) && argument == "link.txt") continue;
    // The answer Y is ready on the input, so only the refusal itself keeps the export from being
    // overwritten.
    const RunResult run = RunProgram(Program, {argument}, dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + "Error: RECIPE.TXT is the source file\n"));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), DosLines(SoupRecipe())));
  }
}

// 300 direction lines are more than a one-byte counter can hold. The soup recipe behind them shows
// that reading goes on at the right line after the long one.
TEST(Chefimpt, ReadsARecipeOfMoreThan255LinesWhole) {
  std::vector<std::string> lines = {"***** Long Story *****", "INGREDIENTS", "1 cup tea",
                                    "DIRECTIONS"};
  std::vector<std::string> preparation;
  // Each step goes into both lists unchanged: short direction lines stay lines of their own and
  // are not run together.
  for (int i = 1; i <= 300; ++i) {
    lines.push_back("Step " + std::to_string(i) + ".");
    preparation.push_back("Step " + std::to_string(i) + ".");
  }
  lines.push_back(Marker);
  const std::vector<std::string> record =
      Joined({Start, "Long Story", "", "1", ":", "<I>", Ingredient("1  cup  tea"), "<P>", Note(""),
              Note(""), Note(""), Note(""), Note(""), ""},
             preparation);
  ExpectConversion({"300 direction lines", DosLines(Joined(lines, SoupRecipe())), "Y",
                    Question(2, 'Y') + "Long Story\nChicken Soup\n" + Summary(),
                    DosLines(record) + SoupRecord()});
}

TEST(Chefimpt, ShowsTheUsageLineWithoutAnArgument) {
  TempDir dir;
  const RunResult run = RunProgram(Program, {}, dir.Path(), "Y");
  // Code 2 stands for a run without a usable source, here and for a missing file. A refused source
  // or a failed file operation gives 1, an unexpected end 3.
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + "Correct usage:  CHEFIMPT file_name \n"));
  EXPECT_FALSE(FileExists(dir.File("RECIPE.TXT")));
}

TEST(Chefimpt, AnswersHelpAndVersionAloneTouchingNoFile) {
  TempDir dir;
  recipelib::testing::ExpectHelpAndVersionTouchNoFile(Program, "chefimpt", dir.Path());
  // Beside another argument "--help" is a file name, as before.
  const RunResult named = RunProgram(Program, {"--help", "x"}, dir.Path(), "");
  // The run stops at the first name it cannot open, so "x" is not mentioned.
  EXPECT_TRUE(SameBytes(named.Output, Banner() + "Can find or open file: --help\n"));
}

TEST(Chefimpt, NamesAMissingSourceWholeAndKeepsTheOldRecipeFile) {
  TempDir dir;
  WriteFileBytes(dir.File("RECIPE.TXT"), "old\r\n");
  // The message must repeat the whole path, folders included, without cutting it to a fixed
  // length.
  const std::string name = "a/directory/that/is/long/MISSING.TXT";
  const RunResult run = RunProgram(Program, {name}, dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + "Can find or open file: " + name + "\n"));
  EXPECT_EQ(ReadFileBytes(dir.File("RECIPE.TXT")), "old\r\n");
}

TEST(Chefimpt, OpensASourceWithALongNameWhole) {
  TempDir dir;
  // The name is far longer than the eight and three characters of a DOS file name; a cut name
  // would not be found.
  WriteFileBytes(dir.File("a-rather-long-export-name.txt"), DosLines(SoupRecipe()));
  const RunResult run = RunProgram(Program, {"a-rather-long-export-name.txt"}, dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(1, 'Y') + "Chicken Soup\n" + Summary()));
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), SoupRecord()));
}

TEST(Chefimpt, ReportsAFailedFileOperationInOneLine) {
  using recipelib::platform::FileOperation;
  // The planned faults are expected to fail with EIO, and the program must show the system's text
  // for it. Taking the text from strerror keeps the test independent of the platform's wording.
  const std::string reason = std::strerror(EIO);
  // One planned fault: the nth operation of its kind fails, counted from the start of the
  // conversion in the child.
  struct Case {
    const char* name;
    FileOperation operation;
    int nth;
    std::string line;    // the last line shown
    std::string recipe;  // what RECIPE.TXT keeps
  };
  // The export has 20 lines per recipe. With one read for the count, read 1 + 20 + 3 = 24 is the
  // third line of the second recipe, when the first record is already complete.
  const int soup_lines = static_cast<int>(SoupRecipe().size());
  // The numbers follow the order in which the program opens, reads and writes, so a change to that
  // order needs new numbers here. A record has 21 lines, so write 25 falls into the second one;
  // RECIPE.TXT must then keep the first record alone and no part of the second. When only the
  // closing fails, both records are there but the run still reports an error.
  const Case cases[] = {
      {"a read while counting", FileOperation::Read, 1, "Error reading EXPORT.TXT: " + reason, ""},
      // The count reads the whole export at once, the conversion line by line.
      {"a read in the second recipe", FileOperation::Read, 1 + soup_lines + 3,
       "Error reading EXPORT.TXT: " + reason, SoupRecord()},
      {"the rewind before converting", FileOperation::Open, 5,
       "Error opening EXPORT.TXT: " + reason, ""},
      {"a write in the second record", FileOperation::Write, 25,
       "Error writing RECIPE.TXT: " + reason, SoupRecord()},
      {"closing RECIPE.TXT", FileOperation::Close, 1, "Error closing RECIPE.TXT: " + reason,
       SoupRecord() + SoupRecord()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("EXPORT.TXT"), DosLines(Joined(SoupRecipe(), SoupRecipe())));
    const RunResult run = RunInChild(
        [&] {
          // The fault is planned inside the child, right before the conversion, so that the test's
          // own file work does not use up the count.
          recipelib::platform::FailFileOperation(c.operation, c.nth);
          ConvertExport();
        },
        dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 1);
    const std::string last = "\n" + c.line + "\n";
    // This must stop the case: with a shorter output the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(run.Output.size(), last.size());
    EXPECT_EQ(run.Output.substr(run.Output.size() - last.size()), last);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), c.recipe));
  }
}

// Where the table above picks single faults, this sweep goes through them one after the other and
// looks for whole records in RECIPE.TXT after each.
TEST(Chefimpt, EveryFileFaultEndsWithWholeRecords) {
  if (!recipelib::testing::ChildRunsAreForks()) {
    GTEST_SKIP() << "the sweep's hundreds of child runs are left to the POSIX builds";
  }
  recipelib::testing::FaultSweep sweep;
  sweep.WriteInputs = [](const std::string& folder) {
    // Two different recipes, so that faults can strike before, between and within records.
    WriteFileBytes(folder + "/EXPORT.TXT", DosLines(Joined(SoupRecipe(), CakeRecipe())));
  };
  sweep.RunProgram = ConvertExport;
  sweep.RecordOpening = Start;
  sweep.FileNames = {"EXPORT.TXT", "RECIPE.TXT"};
  // A failed first opening has messages of its own, without the system's reason, so the sweep has
  // to be told that these are proper endings too.
  sweep.OpenStops = {"\nCan find or open file: EXPORT.TXT\n",
                     "\nCan find or open file: RECIPE.TXT\n"};
  // The lower limit on the returned number makes the test fail if the sweep ends after a few
  // faults.
  EXPECT_GT(recipelib::testing::ExpectEveryFileFaultEndsCleanly(sweep), 100);
}

#ifndef _WIN32  // named pipes are POSIX
TEST(Chefimpt, ConvertsAPipeAsItConvertsTheFile) {
  // The program goes through its source twice, once to count and once to convert. A pipe gives its
  // bytes only once, so this fails if the second pass relies on going back in the source.
  recipelib::testing::ExpectPipeConvertsAsTheFile(Program, "EXPORT.TXT", "PIPE.TXT",
                                                  DosLines(Joined(SoupRecipe(), CakeRecipe())));
}
#endif

// Several exports in one run convert as their single runs one after the
// other: one count and question, one closing summary, and a cut-off export
// stops the run after the records before its cut.
TEST(Chefimpt, ConvertsSeveralExportsAsTheirSingleRuns) {
  using recipelib::testing::NamedSource;
  const NamedSource soup = {"soup.txt", DosLines(SoupRecipe())};
  const NamedSource cake = {"cake.txt", DosLines(CakeRecipe())};
  const NamedSource both = {"both.txt", DosLines(Joined(SoupRecipe(), CakeRecipe()))};
  // Has text but no marker line, so it adds no recipe to the common count.
  const NamedSource none = {"notes.txt", DosLines({"***** Tea *****", "INGREDIENTS"})};
  // One whole recipe followed by one that is cut off, so the cake is still converted before the
  // stop.
  const NamedSource cut = {
      "cut.txt",
      DosLines(Joined(CakeRecipe(), {"", "***** Cut Off *****", "INGREDIENTS", "1 cup rice"}))};
  struct Case {
    const char* name;
    std::vector<NamedSource> sources;
  };
  // The same export twice must give its record twice. In the last case a good export stands behind
  // the cut one, which shows that nothing after the cut is converted.
  const Case cases[] = {
      {"two exports", {soup, cake}},
      {"three exports", {both, soup, cake}},
      {"the same export twice", {soup, soup}},
      {"an export without a recipe among them", {soup, none, cake}},
      {"a cut-off export stops the run", {soup, cut, both}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What is expected comes from single runs of the same sources, so no records are written out
    // here.
    recipelib::testing::ExpectSeveralSourcesAsTheirSingleRuns(Program, recipelib::ProgramKind::Chef,
                                                              c.sources);
  }
}

}  // namespace
}  // namespace chefimpt
