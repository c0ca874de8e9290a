// MASTIMPT from end to end: the real program in a temporary directory, the
// answer on its standard input, RECIPE.TXT and the console compared byte for
// byte.
#include <gtest/gtest.h>
#ifndef _WIN32  // the file-size limit below
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mastimpt/master_flow.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/fault_sweep.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::Conversion;
using recipelib::testing::ConvertInFolder;
using recipelib::testing::DosLines;
using recipelib::testing::ExpectedBanner;
using recipelib::testing::ExpectedQuestion;
using recipelib::testing::ExpectedSummary;
using recipelib::testing::FileExists;
using recipelib::testing::PaddedTo79;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunInChild;
using recipelib::testing::RunProgram;
using recipelib::testing::RunProgramWithClosedDescriptors;
using recipelib::testing::RunResult;
using recipelib::testing::SameBytes;
using recipelib::testing::MakeSymbolicLink;
using recipelib::testing::PseudoTerminalsAvailable;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

const std::string Program = MASTIMPT_PATH;

// Runs mastimpt in this process on EXPORT.MMF of the current folder, for the
// child runs that plan a failing file operation first.
[[noreturn]] void ConvertExport() {
  char program[] = "mastimpt";
  char name[] = "EXPORT.MMF";
  char* argv[] = {program, name, nullptr};
  RunMastimpt(2, argv);
}

const std::string Header = "MMMMM----- Recipe via Meal-Master (tm) v8.05";
const std::string Start = "<S>------------------------- Mealwright -------------------------";
const std::string Blank79(79, ' ');

// An ingredient-block line with its left column and, from character 42 on,
// its right one.
std::string TwoColumns(const std::string& left, const std::string& right) {
  return left + std::string(41 - left.size(), ' ') + right;
}

// An ingredient line as the normaliser leaves it: 79 characters.
std::string Laid(const std::string& text) { return std::string(PaddedTo79(text).View()); }

std::string Banner() { return ExpectedBanner(recipelib::ProgramKind::Master); }
std::string Question(long long count, char answer) { return ExpectedQuestion(count, answer); }
std::string Summary() { return ExpectedSummary(recipelib::ProgramKind::Master); }

// What the console shows for a run that answers "Y" and converts recipes
// with these titles to the end.
std::string ConvertedConsole(const std::vector<std::string>& titles) {
  std::string shown = Banner() + Question(static_cast<long long>(titles.size()), 'Y');
  for (const std::string& title : titles) shown += title + "\n";
  return shown + Summary();
}

const std::string UnexpectedEnd = "Error: unexpected end of file,  program halted\n";

// The line before the question for a source of text without a recipe.
const std::string NothingFound =
    "No recipe found in EXPORT.MMF: it does not look like a Meal-Master export\n";

// Converts the export with the answer; with `old_recipe`, RECIPE.TXT holds
// it before the run.
Conversion Convert(const std::string& export_bytes, const std::string& answer = "Y",
                   const std::optional<std::string>& old_recipe = std::nullopt) {
  return ConvertInFolder(Program, "EXPORT.MMF", export_bytes, answer, old_recipe);
}

// Three recipes: two columns with unit codes, a degree sign in an
// ingredient of the block, and a recipe of one line at the end of the file.
const std::string ThreeRecipes = DosLines({
    "Exported from a recipe box",  // before the first header: never converted
    Header,
    " ",
    "      Title: apple crumble",
    " Categories: Desserts, Pies",
    "      Yield:  4",
    " ",
    TwoColumns("      1 c  Flour", "      1 ts Cinnamon"),
    TwoColumns("    1/2 C  Sugar", "      2 x  Apples"),
    "      3 g  Butter",
    " ",
    "  Heat the oven to 350~F.",
    "  Mix well.",
    " -----",
    " ",
    "MMMMM",
    " ",
    Header,
    " ",
    "      Title: Fudge ------ Easy",
    " Categories: Main Dish, Beef, Quick And Easy, Soups Stews",
    "      Yield: 2 -- 3 servings",
    " ",
    "MMMMM--------------------------SAUCE-------------------------------",
    "      2 tb Butter",
    "      1 c  Milk; heat to 180\xF8" "F",
    "      1 pn Salt",
    " ",
    "  Stir --- well ------ done.",
    "  x",
    "MMMMM",
    Header,
    " ",
    "      Title: Toast",
    "MMMMM",
    " ",
    "",
});

const std::string ThreeRecords = DosLines({
    Start,
    "Apple crumble",
    "",
    "4",
    "dessert:pie:",
    "<I>",
    Laid("  1  cup   Flour"),
    Laid("  1  t     Cinnamon"),
    Laid("1/2  C     Sugar"),  // a unit code not in the table stays the unit
    Laid("  2  x     Apples"),
    Laid("  3  gram  Butter"),
    Blank79,
    Blank79,  // the empty line that ends the block gives two blank lines
    Blank79,
    "<P>",
    "Heat the oven to 350\xF8" "F.",
    "Mix well.",
    "",  // five dashes
    "",
    "",  // MMMMM
    "",
    Start,
    "Fudge ------ Easy",
    "",
    "2 -- 3 servings",
    "main dish:beef:quick and easy:soups stew:",
    "<I>",
    Laid("          SAUCE"),  // an ingredient group's heading, as its text
    Blank79,
    Laid("2  tbl    Butter"),
    Blank79,
    Laid("1  cup    Milk; heat to 180\xF8" "F"),  // ingredient-shaped: stays
    Blank79,
    Laid("1  pinch  Salt"),
    Blank79,
    Blank79,
    Blank79,
    "<P>",
    "Stir  well  done.",
    "x",  // one character stays
    "",
    Start,
    "Toast",
    "",
    "",
    "",
    "<I>",
    "<P>",
});

TEST(Mastimpt, ConvertsRecipesByteForByte) {
  const Conversion got = Convert(ThreeRecipes);
  EXPECT_EQ(got.Run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(got.Recipes, ThreeRecords));
  EXPECT_TRUE(SameBytes(got.Run.Output,
                        ConvertedConsole({" apple crumble", " Fudge ------ Easy", " Toast"})));
}

TEST(Mastimpt, ReadsFilesWithLineFeedsAlone) {
  // The same export with LF line ends: the same records.
  std::string unix_export = ThreeRecipes;
  std::string::size_type at = 0;
  while ((at = unix_export.find("\r\n", at)) != std::string::npos) unix_export.erase(at, 1);
  const Conversion got = Convert(unix_export);
  EXPECT_EQ(got.Run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(got.Recipes, ThreeRecords));
}

TEST(Mastimpt, AnswerNoEndsAtOnce) {
  const Conversion got = Convert(ThreeRecipes, "n");
  EXPECT_EQ(got.Run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(got.Run.Output, Banner() + Question(3, 'N')));
  EXPECT_EQ(got.Recipes, "");
}

TEST(Mastimpt, KeepsAnOldRecipeFileUntilTheAnswerIsY) {
  struct Case {
    const char* name;
    std::string answer;
    std::string console;
    std::string recipes;  // RECIPE.TXT afterwards
  };
  const std::string old = DosLines({"corrected by hand", "", "x"});
  const Case cases[] = {
      {"answer N", "n", Banner() + Question(3, 'N'), old},
      {"end of the input", "q", Banner() + Question(3, 'N'), old},
      {"answer Y replaces it", "Y",
       ConvertedConsole({" apple crumble", " Fudge ------ Easy", " Toast"}), ThreeRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion got = Convert(ThreeRecipes, c.answer, old);
    EXPECT_EQ(got.Run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(got.Run.Output, c.console));
    EXPECT_TRUE(SameBytes(got.Recipes, c.recipes));
  }
}

TEST(Mastimpt, BreakKeyAtTheQuestionKeepsAnOldRecipeFile) {
  if (!PseudoTerminalsAvailable()) {
    GTEST_SKIP() << "the terminal tests need a pseudo-terminal (POSIX only)";
  }
  recipelib::testing::ExpectBreakKeyAtTheQuestionKeepsRecipeTxt(Program, "EXPORT.MMF",
                                                                ThreeRecipes);
}

TEST(Mastimpt, RefusesRecipeTxtAsItsSource) {
  struct Case {
    const char* name;
    std::string argument;
  };
  const Case cases[] = {
      {"by its name", "RECIPE.TXT"},
      {"through another path", "sub/../RECIPE.TXT"},
      {"through a symbolic link", "link.mmf"},
      {"through a hard link", "hard.mmf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("RECIPE.TXT"), ThreeRecipes);
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_hard_link(dir.File("RECIPE.TXT"), dir.File("hard.mmf"));
    // Without symbolic links (Windows, mostly) that case is left out.
    if (!MakeSymbolicLink("RECIPE.TXT", dir.File("link.mmf")) && c.argument == "link.mmf") continue;
    const RunResult run = RunProgram(Program, {c.argument}, dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + "Error: RECIPE.TXT is the source file\n"));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), ThreeRecipes));
  }
  // A copy with the same bytes is another file: it converts.
  TempDir dir;
  WriteFileBytes(dir.File("RECIPE.TXT"), ThreeRecipes);
  WriteFileBytes(dir.File("COPY.MMF"), ThreeRecipes);
  const RunResult run = RunProgram(Program, {"COPY.MMF"}, dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), ThreeRecords));
}

// RECIPE.TXT as a symbolic link is never followed: the link, dangling or
// not, is refused before the question, and nothing is touched, nor created
// where a dangling link points.
TEST(Mastimpt, RefusesRecipeTxtAsALink) {
  struct Case {
    const char* name;
    const char* target;
    bool target_exists;
    const char* answer;
  };
  const Case cases[] = {
      {"a link to another file, answer Y", "other.txt", true, "Y"},
      {"a link to another file, answer N", "other.txt", true, "N"},
      {"a dangling link, answer Y", "missing.txt", false, "Y"},
      {"a dangling link, answer N", "missing.txt", false, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("EXPORT.MMF"), ThreeRecipes);
    if (c.target_exists) WriteFileBytes(dir.File(c.target), "corrected by hand\r\n");
    if (!MakeSymbolicLink(c.target, dir.File("RECIPE.TXT"))) {
      GTEST_SKIP() << "this system or user makes no symbolic links";
    }
    const RunResult run = RunProgram(Program, {"EXPORT.MMF"}, dir.Path(), c.answer);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + "Error: RECIPE.TXT is a link\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("RECIPE.TXT")));
    if (c.target_exists) {
      EXPECT_EQ(ReadFileBytes(dir.File(c.target)), "corrected by hand\r\n");
    } else {
      EXPECT_FALSE(FileExists(dir.File(c.target)));
    }
  }
}

TEST(Mastimpt, LeavesNoRecipeTxtItMadeWithoutTheAnswerY) {
  recipelib::testing::ExpectNoRecipeTxtLeftWithoutTheAnswerY(Program, {"EXPORT.MMF"},
                                                             {{"EXPORT.MMF", ThreeRecipes}});
}

// Two runs in one folder at the same moment, on two exports: one of them
// converts, the other is refused with one line, or runs after the first;
// RECIPE.TXT is never a mix of the two.
TEST(Mastimpt, TwoRunsStartedTogetherNeverMixTheirRecords) {
  // Of the same size and different records, so that the records of the
  // one in the middle of the other's would show.
  const auto make_export = [](const std::string& letter) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 6000; ++k) {
      lines.insert(lines.end(), {Header, " ", "Title: " + letter + std::to_string(k),
                                 "Categories: X", "Yield: 1", " ", "1 c  Rice", " ",
                                 "Stir " + std::string(60, letter[0]), "", "MMMMM"});
    }
    lines.insert(lines.end(), {"", ""});
    return DosLines(lines);
  };
  const std::string exports[2] = {make_export("a"), make_export("b")};
  std::string expected[2];
  for (int i = 0; i < 2; ++i) {
    TempDir alone;
    WriteFileBytes(alone.File("EXPORT.MMF"), exports[i]);
    ASSERT_EQ(RunProgram(Program, {"EXPORT.MMF"}, alone.Path(), "Y").ExitCode, 0);
    expected[i] = ReadFileBytes(alone.File("RECIPE.TXT"));
  }
  for (int attempt = 0; attempt < 4; ++attempt) {
    SCOPED_TRACE(attempt);
    TempDir dir;
    WriteFileBytes(dir.File("A.MMF"), exports[0]);
    WriteFileBytes(dir.File("B.MMF"), exports[1]);
    RunResult runs[2];
    std::thread other([&] { runs[1] = RunProgram(Program, {"B.MMF"}, dir.Path(), "Y"); });
    runs[0] = RunProgram(Program, {"A.MMF"}, dir.Path(), "Y");
    other.join();
    int refused = 0;
    for (const RunResult& run : runs) {
      if (run.ExitCode == 1) {
        ++refused;
        EXPECT_TRUE(
            SameBytes(run.Output, Banner() + "Error: RECIPE.TXT is in use by another run\n"));
      } else {
        EXPECT_EQ(run.ExitCode, 0);
      }
    }
    EXPECT_LE(refused, 1);
    const std::string written = ReadFileBytes(dir.File("RECIPE.TXT"));
    EXPECT_TRUE(written == expected[0] || written == expected[1])
        << written.size() << " bytes, " << refused << " refused";
  }
}

// A cut back to the last whole record that fails after a failed write is
// reported too: the file then ends inside a record.
TEST(Mastimpt, ReportsACutBackThatFails) {
  TempDir dir;
  WriteFileBytes(dir.File("EXPORT.MMF"), ThreeRecipes);
  const RunResult run = RunInChild(
      [] {
        recipelib::platform::FailFileOperation(recipelib::platform::FileOperation::Close, 1,
                                               recipelib::platform::FileFault::ShortWrite);
        recipelib::platform::FailFileOperation(recipelib::platform::FileOperation::Cut, 1);
        ConvertExport();
      },
      dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 1);
  const std::string report =
      "\nError writing RECIPE.TXT: No space left on device\n"
      "Error cutting RECIPE.TXT back to its last whole record: Input/output error\n";
  ASSERT_GE(run.Output.size(), report.size());
  EXPECT_TRUE(SameBytes(run.Output.substr(run.Output.size() - report.size()), report));
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")),
                        ThreeRecords.substr(0, ThreeRecords.size() / 2)));
}

TEST(Mastimpt, WithoutArgumentShowsUsage) {
  TempDir dir;
  const RunResult run = RunProgram(Program, {}, dir.Path(), "");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + "\nCorrect usage:  MASTIMPT file_name \n\n"));
  EXPECT_FALSE(FileExists(dir.File("RECIPE.TXT")));
}

TEST(Mastimpt, AnswersHelpAndVersionAloneTouchingNoFile) {
  TempDir dir;
  recipelib::testing::ExpectHelpAndVersionTouchNoFile(Program, "mastimpt", dir.Path());
  // Beside another argument "--help" is a file name, as before.
  const RunResult named = RunProgram(Program, {"--help", "x"}, dir.Path(), "");
  EXPECT_TRUE(SameBytes(named.Output, Banner() + "Can find or open file: --help\n"));
}

TEST(Mastimpt, UsesTheWholeFileName) {
  TempDir dir;
  const std::string folder = "a folder with a long name";
  std::filesystem::create_directory(dir.File(folder));
  const std::string name = folder + "/meal-master export.mmf";
  WriteFileBytes(dir.File(name), ThreeRecipes);
  const RunResult run = RunProgram(Program, {name}, dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), ThreeRecords));

  const RunResult missing = RunProgram(Program, {folder + "/missing.mmf"}, dir.Path(), "Y");
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_TRUE(SameBytes(missing.Output,
                        Banner() + "Can find or open file: " + folder + "/missing.mmf\n"));
}

// A name outside ASCII opens on every system (on Windows whatever the code
// page, since the command line is taken in wide characters) and is shown as
// it was typed, in UTF-8.
TEST(Mastimpt, OpensAndShowsNamesOutsideAscii) {
  TempDir dir;
  const std::string name = "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e \xCE\xB1\xCE\xB2.mmf";
  WriteFileBytes(dir.File(name), ThreeRecipes);
  const RunResult run = RunProgram(Program, {name}, dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), ThreeRecords));

  const std::string missing_name = "gr\xC3\xBCn.mmf";
  const RunResult missing = RunProgram(Program, {missing_name}, dir.Path(), "Y");
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_TRUE(
      SameBytes(missing.Output, Banner() + "Can find or open file: " + missing_name + "\n"));
}

// A name that holds controls is shown with each of them as a glyph, so that
// none reaches the terminal: C0 bytes, the C1 characters U+009B (CSI) and
// U+009D (OSC), and a raw byte 0x9B, which a terminal of an 8-bit character
// set takes as CSI.
TEST(Mastimpt, ShowsTheControlsOfANameAsGlyphs) {
  struct Case {
    const char* name;
    std::string argument;
    std::string shown;
  };
  const Case cases[] = {
      {"C0", "a\x1b[2Jb.mmf", "a\xE2\x86\x90[2Jb.mmf"},
      {"U+009B and U+009D", "a\xC2\x9B" "2Jb\xC2\x9D" "0;x.mmf",
       "a\xC2\xA2" "2Jb\xC2\xA5" "0;x.mmf"},
#ifndef _WIN32  // a Windows command line holds characters, never a byte outside UTF-8
      {"raw 0x9B", "a\x9B" "2Jb.mmf", "a\xC2\xA2" "2Jb.mmf"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult run = RunProgram(Program, {c.argument}, dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + "Can find or open file: " + c.shown + "\n"));
  }
}

// One recipe with everything of a header and its labels around `lines`,
// which start at recipe line 5, and the three lines that end a file.
std::string OneRecipe(const std::vector<std::string>& lines) {
  std::vector<std::string> all = {Header, " ", "      Title: Test", " Categories: Test",
                                  "      Yield: 1", " "};
  all.insert(all.end(), lines.begin(), lines.end());
  all.insert(all.end(), {"MMMMM", " ", ""});
  return DosLines(all);
}

std::string OneRecord(const std::vector<std::string>& lines) {
  std::vector<std::string> all = {Start, "Test", "", "1", "test:"};
  all.insert(all.end(), lines.begin(), lines.end());
  return DosLines(all);
}

TEST(Mastimpt, WritesTheRecordOfEachRecipe) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;   // from recipe line 5 on
    std::vector<std::string> record;  // from "<I>" on
  };
  std::vector<std::string> long_block;
  std::vector<std::string> long_record = {"<I>"};
  for (int i = 0; i < 25; ++i) {
    long_block.push_back("      1 c  Flour");
    long_record.insert(long_record.end(), {Laid("1  cup  Flour"), Blank79});
  }
  for (int i = 0; i < 5; ++i) {
    long_block.push_back("      2    Eggs");
    long_record.insert(long_record.end(), {Laid("2    Eggs"), Blank79});
  }
  long_block.insert(long_block.end(), {" ", "  Bake."});
  long_record.insert(long_record.end(), {Blank79, Blank79, "<P>", "Bake."});

  const Case cases[] = {
      {"two columns, the right one empty in a row",
       {TwoColumns("      1 c  Milk", "      2 tb Honey"), "      3 lg Eggs", " ", "Beat."},
       {"<I>", Laid("1  cup    Milk"), Laid("2  tbl    Honey"), Laid("3  large  Eggs"), Blank79,
        Blank79, Blank79, "<P>", "Beat."}},
      {"unit codes in capitals and of one letter",
       {"      1 C  Milk", "      1 l  Water", "      1 sm Onion", " ", "Cook."},
       {"<I>", Laid("1  C      Milk"), Blank79, Laid("1  liter  Water"), Blank79,
        Laid("1  small  Onion"), Blank79, Blank79, Blank79, "<P>", "Cook."}},
      {"a heading column reaches the normaliser unchanged",
       {"---------------------------DOUGH---------------------------", "      1 c  Flour", " ",
        "Knead."},
       {"<I>", Laid("        DOUGH"), Blank79, Laid("1  cup  Flour"), Blank79, Blank79, Blank79,
        "<P>", "Knead."}},
      {"no empty line: every line is an ingredient line",
       {"      1 c  Rice", "      2 c  Water"},
       {"<I>", Laid("1  cup  Rice"), Blank79, Laid("2  cup  Water"), Blank79, "<P>"}},
      {"the last degree sign before the preparation starts it",
       {"      1 c  Rice", "Oven at 200\xF8" "C", "      2 c  Water", "Bake at 180\xF8" "C",
        " ", "  Serve."},
       {"<I>", Laid("1  cup  Rice"), Blank79, Laid("        Oven at 200\xF8" "C"), Blank79,
        Laid("2  cup  Water"), Blank79, "<P>", "Bake at 180\xF8" "C", "", "Serve."}},
      {"tildes after a digit turn into degree signs in the preparation only",
       {"      1 c  Rice~", " ", "  Bake at 350~ for 1 hour.  ~"},
       {"<I>", Laid("1  cup  Rice~"), Blank79, Blank79, Blank79, "<P>",
        "Bake at 350\xF8 for 1 hour.  ~"}},
      {"rules become empty lines, a word between rules stays",
       {" ", "  ==========", "  ------Notes------", "  -----", "  -", "  Good."},
       {"<I>", Blank79, Blank79, "<P>", "", "Notes", "", "-", "Good."}},
      {"more than 25 block lines are laid out 50 lines at a time", long_block, long_record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion got = Convert(OneRecipe(c.lines));
    EXPECT_EQ(got.Run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(got.Recipes, OneRecord(c.record)));
  }
}

// The lines of real collections, one case for each rule that reads them as
// their authors wrote them.
TEST(Mastimpt, ReadsRealCollectionsAsTheirAuthorsWroteThem) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;   // from recipe line 5 on
    std::vector<std::string> record;  // from "<I>" on
  };
  const Case cases[] = {
      {"ingredient fields from their columns",
       {"      1    8-inch graham cracker pie", "      1    4/5qt bottle champagne chill",
        "           7-Up", "  2 1/2    8-oz packages", "           1 1/2 cups hot water", " ",
        "Chill."},
       {"<I>", Laid("    1        8-inch graham cracker pie"), Blank79,
        Laid("    1        4/5qt bottle champagne chill"), Blank79, Laid("             7-Up"),
        Blank79, Laid("2 1/2        8-oz packages"), Blank79, Laid("1 1/2  cups  hot water"),
        Blank79, Blank79, Blank79, "<P>", "Chill."}},
      {"a sub-heading is text alone",
       {"MMMMM----------------------1 1/2 POUND LOAF---------------------------",
        "      3 c  Bread flour", " ", "Bake."},
       {"<I>", Laid("        1 1/2 POUND LOAF"), Blank79, Laid("3  cup  Bread flour"), Blank79,
        Blank79, Blank79, "<P>", "Bake."}},
      {"a quantity too small for a kitchen fraction",
       {"   1/16 ts Mace", "    1/2 ts Salt", " ", "Mix."},
       {"<I>", Laid("1/16  t  Mace"), Blank79, Laid(" 1/2  t  Salt"), Blank79, Blank79, Blank79,
        "<P>", "Mix."}},
      {"a degree sign in an ingredient",
       {"    3/4 c  Warm milk  (110\xF8 to 115\xF8" "F)", "      1 pk Dry yeast", " ", "Stir."},
       {"<I>", Laid("3/4  cup  Warm milk (110\xF8 to 115\xF8" "F)"), Blank79,
        Laid("  1  pkg  Dry yeast"), Blank79, Blank79, Blank79, "<P>", "Stir."}},
      {"hyphens beside a rule of dashes",
       {"      1 c  Rice", " ", "  In heavy 4-quart saucepan, heat butter. ----------"},
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>",
        "In heavy 4-quart saucepan, heat butter. "}},
      {"tildes that are no degree signs",
       {"      1 c  Rice", " ", "  http://www.cyberspc.mb.ca/~pickell/recipe.html",
        "  ~ 1,000 ft: 20 min.", "  Bake at 350~F."},
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>",
        "http://www.cyberspc.mb.ca/~pickell/recipe.html", "~ 1,000 ft: 20 min.",
        "Bake at 350\xF8" "F."}},
      {"numbers of one repeated digit",
       {"      1 c  Rice", " ", "  Calories:", "  44", "  0000", "  =====", "  MMMMM"},
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "Calories:", "44", "0000",
        "", ""}},
      {"a long line of one column",
       {"      1 lb Polish sausage links  -- cut into 1-inch pieces and browned", " ", "Serve."},
       {"<I>", Laid("1  lb  Polish sausage links -- cut into 1-inch pieces and browne"), Blank79,
        Blank79, Blank79, "<P>", "Serve."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion got = Convert(OneRecipe(c.lines));
    EXPECT_EQ(got.Run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(got.Recipes, OneRecord(c.record)));
  }
}

TEST(Mastimpt, ReadsTheHeadersOfOtherProducersAndOnlyAtALinesStart) {
  const std::string any_meal =
      "MMMMM----------------Meal-Master recipe exported by AnyMeal-----------------";
  const std::string krecipes =
      "----- Exported by Krecipes vSVN_PRE-0.9 [Meal-Master Export Format] -----";
  const std::string export_bytes = DosLines({
      any_meal, "     Title: Mayonnaise", " Categories: Sauces, Dressings", "   Servings: 2", "",
      "      1    Egg yolk", "", "Whisk.", "-----", "", krecipes, "", "Title: Pancakes",
      "Categories: Breakfast", "Servings: 4", "", "      2 c  Flour", "", "Fry.",
      "   -- ------- Recipe via Meal-Master (tm) v7.01", "Serve hot.", "-----", "", ""});
  const Conversion got = Convert(export_bytes);
  EXPECT_EQ(got.Run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(got.Run.Output, ConvertedConsole({" Mayonnaise", " Pancakes"})));
  EXPECT_TRUE(SameBytes(
      got.Recipes,
      DosLines({Start, "Mayonnaise", "", "2", "sauce:dressing:", "<I>", Laid("1    Egg yolk"),
                Blank79, Blank79, Blank79, "<P>", "Whisk.", "", "", Start, "Pancakes", "", "4",
                "breakfast:", "<I>", Laid("2  cup  Flour"), Blank79, Blank79, Blank79, "<P>",
                "Fry.", "Recipe via Meal-Master (tm) v7.01", "Serve hot."})));
}

// One recipe under `header`, its lines from recipe line 5 on, and the lines
// that end the file.
std::string RecipeUnder(const std::string& header, const std::vector<std::string>& lines,
                        const std::vector<std::string>& end) {
  std::vector<std::string> all = {header, " ", "      Title: Test", " Categories: Test",
                                  "      Yield: 1", " "};
  all.insert(all.end(), lines.begin(), lines.end());
  all.insert(all.end(), end.begin(), end.end());
  return DosLines(all);
}

TEST(Mastimpt, KeepsIngredientGroupsInTheIngredientSection) {
  const std::string dashed_header = "---------- Recipe via Meal-Master (tm) v8.05";
  const std::vector<std::string> marked_end = {"MMMMM", " ", ""};
  const std::vector<std::string> dashed_end = {"-----", "", ""};
  struct Case {
    const char* name;
    std::string header;
    std::vector<std::string> lines;   // from recipe line 5 on
    std::vector<std::string> end;     // the file's last lines
    std::vector<std::string> record;  // from "<I>" on
  };
  const Case cases[] = {
      {"two groups, MMMMM headings",
       Header,
       {"      1 c  Flour", " ", "MMMMM----------------------THE STIR-FRY------------------------",
        "      2 tb Butter", " ", "  Mix."},
       marked_end,
       {"<I>", Laid("1  cup  Flour"), Blank79, Blank79, Blank79, Laid("        THE STIR-FRY"),
        Blank79, Laid("2  tbl  Butter"), Blank79, Blank79, Blank79, "<P>", "Mix."}},
      {"three groups, dashed headings, in a file of dashed headers",
       dashed_header,
       {"-----------------------------CRUST------------------------------", "      1 c  Flour",
        " ", "----------------------------FILLING-----------------------------",
        TwoColumns("      2    Apples", "    1/2 c  Sugar"), "", "-----TOPPING-----",
        "      1 ts Cinnamon", "", "  Bake."},
       dashed_end,
       {"<I>", Laid("          CRUST"), Blank79, Laid("  1  cup  Flour"), Blank79, Blank79,
        Blank79, Laid("          FILLING"), Blank79, Laid("  2       Apples"),
        Laid("1/2  cup  Sugar"), Blank79, Blank79, Laid("          TOPPING"), Blank79,
        Laid("  1  t    Cinnamon"), Blank79, Blank79, Blank79, "<P>", "Bake."}},
      {"two groups, dashed headings, in a file of dashed headers",
       dashed_header,
       {"      1 c  Flour", "", "-----------------------------GLAZE------------------------------",
        "      2 tb Honey", "", "  Glaze."},
       dashed_end,
       {"<I>", Laid("1  cup  Flour"), Blank79, Blank79, Blank79, Laid("        GLAZE"), Blank79,
        Laid("2  tbl  Honey"), Blank79, Blank79, Blank79, "<P>", "Glaze."}},
      {"three groups, MMMMM headings",
       Header,
       {"MMMMM-----CRUST-----", "      1 c  Flour", " ", "MMMMM-----FILLING-----",
        "      2 c  Apples", " ", "MMMMM------------TOPPING------------", "      1 ts Cinnamon",
        " ", "  Bake."},
       marked_end,
       {"<I>", Laid("        CRUST"), Blank79, Laid("1  cup  Flour"), Blank79, Blank79, Blank79,
        Laid("        FILLING"), Blank79, Laid("2  cup  Apples"), Blank79, Blank79, Blank79,
        Laid("        TOPPING"), Blank79, Laid("1  t    Cinnamon"), Blank79, Blank79, Blank79,
        "<P>", "Bake."}},
      {"several empty lines before a group",
       Header,
       {"      1 c  Rice", " ", "", "  ", "MMMMM-----SAUCE-----", "      2 c  Water", " ",
        "  Boil."},
       marked_end,
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, Blank79, Blank79, Blank79,
        Blank79, Laid("        SAUCE"), Blank79, Laid("2  cup  Water"), Blank79, Blank79,
        Blank79, "<P>", "Boil."}},
      {"a rule of dashes after an empty line is no heading",
       Header,
       {"      1 c  Rice", " ", "--------------------", "  Boil."},
       marked_end,
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "", "Boil."}},
      {"a lone MMMMM after an empty line is no heading",
       Header,
       {"      1 c  Rice", " ", "MMMMM", "  Boil."},
       marked_end,
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "", "Boil."}},
      {"a heading after the preparation has begun stays in it",
       Header,
       {"      1 c  Rice", " ", "  Boil.", "", "MMMMM------NOTES------", "  Salt to taste."},
       marked_end,
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "Boil.", "", "MMMMMNOTES",
        "Salt to taste."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion got = Convert(RecipeUnder(c.header, c.lines, c.end));
    EXPECT_EQ(got.Run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(got.Recipes, OneRecord(c.record)));
  }
}

TEST(Mastimpt, ACutOffFileKeepsItsLastLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;   // from recipe line 5 on, to the end of the file
    std::vector<std::string> record;  // from "<I>" on
  };
  const Case cases[] = {
      {"cut off after a preparation line",
       {"      1 c  Rice", " ", "  Boil the rice.", "  Drain it.", "  Serve hot."},
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "Boil the rice.",
        "Drain it.", "Serve hot."}},
      {"a line, an empty line and MMMMM with nothing after",
       {"      1 c  Rice", " ", "  Boil the rice.", "  Serve hot.", "", "MMMMM"},
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "Boil the rice.",
        "Serve hot.", "", ""}},
      {"an export's end: the last three lines stay out",
       {"      1 c  Rice", " ", "  Boil the rice.", "  Serve hot.", " ", "MMMMM", ""},
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "Boil the rice.",
        "Serve hot."}},
      {"a dashed export's end",
       {"      1 c  Rice", " ", "  Boil the rice.", "  Serve hot.", "", "  -----  ", ""},
       {"<I>", Laid("1  cup  Rice"), Blank79, Blank79, Blank79, "<P>", "Boil the rice.",
        "Serve hot."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion got = Convert(RecipeUnder(Header, c.lines, {}));
    EXPECT_EQ(got.Run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(got.Run.Output, ConvertedConsole({" Test"})));
    EXPECT_TRUE(SameBytes(got.Recipes, OneRecord(c.record)));
  }
  // The last of several recipes, and the stops stay: a last header among the
  // file's last five lines still stops.
  const Conversion two = Convert(DosLines({Header, " ", "Title: One", "Categories: A",
                                           "Yield: 1", " ", "Eat.", Header, " ", "Title: Two",
                                           "Categories: B", "Yield: 2", " ", "Drink.", "Enjoy."}));
  EXPECT_TRUE(SameBytes(two.Recipes,
                        DosLines({Start, "One", "", "1", "a:", "<I>", Laid("Eat."), Blank79,
                                  "<P>", Start, "Two", "", "2", "b:", "<I>", Laid("Drink."),
                                  Blank79, Laid("Enjoy."), Blank79, "<P>"})));
  const Conversion stop = Convert(DosLines({Header, " ", "Title: One", "Categories: A", "Yield"}));
  EXPECT_TRUE(SameBytes(stop.Run.Output, Banner() + Question(1, 'Y') + UnexpectedEnd));
}

TEST(Mastimpt, TakesTitleServingsAndCategoriesApart) {
  struct Case {
    const char* title_line;
    const char* categories_line;
    const char* servings_line;
    const char* shown;     // the title on the console
    const char* title;     // the record's lines 2, 4 and 5
    const char* servings;
    const char* categories;
  };
  const Case cases[] = {
      {"      Title: cherry pie", " Categories: Desserts, Pies", "      Yield:  4",
       " cherry pie", "Cherry pie", "4", "dessert:pie:"},
      {"      Title:   two: colons", " Categories: Main Dish, Beef", " Servings: 2 - 3 ",
       "   two: colons", "Two: colons", "2 - 3", "main dish:beef:"},
      {"no label at all", " Categories: soups and stews", "Yield", "no label at all",
       "No label at all", "Yield", "soups and stew:"},
      {"      Title: 1st place", " Categories:", "      Yield: 6 ------ 8", " 1st place",
       "1st place", "6 ------ 8", ""},
      {"      Title: ~hot~", " Categories: Glasses Class", "      Yield: ~1", " ~hot~", "~hot~",
       "~1", "glasse:class:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title_line);
    const Conversion got = Convert(DosLines({Header, " ", c.title_line, c.categories_line,
                                             c.servings_line, " ", " ", "MMMMM", " ", ""}));
    EXPECT_EQ(got.Run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(got.Recipes, DosLines({Start, c.title, "", c.servings, c.categories,
                                                 "<I>", Blank79, Blank79, "<P>"})));
    EXPECT_TRUE(SameBytes(got.Run.Output, ConvertedConsole({c.shown})));
  }
}

// `count` lines "line 1" to "line <count>", with the header on the lines
// numbered in `headers`.
std::string NumberedFile(int count, const std::vector<int>& headers) {
  std::vector<std::string> lines;
  for (int number = 1; number <= count; ++number) {
    bool header = false;
    for (const int h : headers) header = header || h == number;
    lines.push_back(header ? Header : "line " + std::to_string(number));
  }
  return DosLines(lines);
}

TEST(Mastimpt, NumbersRecipesFromTheirHeaderLines) {
  struct Case {
    const char* name;
    int line_count;
    std::vector<int> headers;
    std::vector<std::string> titles;  // recipes converted before any stop
    bool stops;
  };
  const Case cases[] = {
      // The line after each header is not blank: it is the recipe's title.
      {"120 lines, headers on 1, 40 and 80", 120, {1, 40, 80},
       {"line 2", "line 41", "line 81"}, false},
      {"headers 3 lines apart", 20, {10, 13}, {"line 11", "line 14"}, false},
      {"headers 2 lines apart", 20, {5, 10, 12}, {"line 6", "line 11", "line 13"}, false},
      {"headers on neighbouring lines", 20, {5, 6}, {}, true},
      {"last header 5 lines before the end", 20, {15}, {"line 16"}, false},
      {"last header 4 lines before the end", 20, {16}, {"line 17"}, false},
      {"last header 3 lines before the end", 20, {17}, {}, true},
      {"a header on the last line", 20, {5, 20}, {}, true},
      {"no header", 20, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion got = Convert(NumberedFile(c.line_count, c.headers));
    EXPECT_EQ(got.Run.ExitCode, c.stops ? 3 : 0);
    std::string shown = Banner();
    if (c.headers.empty()) shown += NothingFound;
    shown += Question(static_cast<long long>(c.headers.size()), 'Y');
    for (const std::string& title : c.titles) shown += title + "\n";
    shown += c.stops ? UnexpectedEnd : Summary();
    EXPECT_TRUE(SameBytes(got.Run.Output, shown));
    std::size_t records = 0;
    for (std::size_t at = 0; (at = got.Recipes.find(Start, at)) != std::string::npos; ++at) {
      ++records;
    }
    EXPECT_EQ(records, c.titles.size());
  }
}

TEST(Mastimpt, KeepsTheLinesOfEachRecipeInPlace) {
  // 120 lines with headers on 1, 40 and 80, none followed by a blank line:
  // file lines 2 to 39, 41 to 79 and 81 to 120 are the recipes; the file
  // ends without a trailer, so its last three lines belong to the last
  // recipe.
  const Conversion got = Convert(NumberedFile(120, {1, 40, 80}));
  std::vector<std::string> records;
  const auto add_record = [&](int first, int last) {
    records.insert(records.end(), {Start, "Line " + std::to_string(first), "",
                                   "line " + std::to_string(first + 2),
                                   "line " + std::to_string(first + 1) + ":", "<I>"});
    // Line 4 is not used; no line is empty, so the rest is the ingredient
    // block, each line a heading in the left column.
    for (int number = first + 4; number <= last; ++number) {
      records.insert(records.end(), {Laid("line " + std::to_string(number)), Blank79});
    }
    records.push_back("<P>");
  };
  add_record(2, 39);
  add_record(41, 79);
  add_record(81, 120);
  EXPECT_TRUE(SameBytes(got.Recipes, DosLines(records)));
}

TEST(Mastimpt, StopKeepsTheRecordsWrittenBefore) {
  const std::string export_bytes =
      DosLines({Header, " ", "      Title: First", " Categories: Test", "      Yield: 1", " ",
                "      1 c  Rice", " ", "  Boil.", Header, " ", Header, " ", " ", " ", " "});
  const Conversion got = Convert(export_bytes);
  EXPECT_EQ(got.Run.ExitCode, 3);
  EXPECT_TRUE(SameBytes(got.Run.Output, Banner() + Question(3, 'Y') + " First\n" + UnexpectedEnd));
  EXPECT_TRUE(SameBytes(got.Recipes,
                        DosLines({Start, "First", "", "1", "test:", "<I>", Laid("1  cup  Rice"),
                                  Blank79, Blank79, Blank79, "<P>", "Boil."})));
}

TEST(Mastimpt, ConvertsFilesBeyondSixteenBitCounts) {
  // 6000 recipes of 7 lines: 42003 lines, more than 32767, and more than
  // 4999 header lines.
  std::vector<std::string> lines;
  for (int k = 1; k <= 6000; ++k) {
    lines.insert(lines.end(),
                 {Header, " ", "Title: R" + std::to_string(k), "Categories: X", "Yield: 1", " ",
                  "Eat."});
  }
  lines.insert(lines.end(), {"MMMMM", " ", ""});
  const Conversion got = Convert(DosLines(lines));
  EXPECT_EQ(got.Run.ExitCode, 0);
  EXPECT_NE(got.Run.Output.find(Question(6000, 'Y')), std::string::npos);
  EXPECT_NE(got.Run.Output.find("\n R6000\n"), std::string::npos);
  const std::string last_record =
      DosLines({Start, "R6000", "", "1", "x:", "<I>", Laid("Eat."), Blank79, "<P>"});
  ASSERT_GE(got.Recipes.size(), last_record.size());
  EXPECT_TRUE(SameBytes(got.Recipes.substr(got.Recipes.size() - last_record.size()), last_record));
}

TEST(Mastimpt, FailedReadOrWriteEndsWithTheFileAndReason) {
  struct Case {
    recipelib::platform::FileOperation operation;
    int nth;
    const char* report;
  };
  const Case cases[] = {
      // The count reads the whole file at once; the conversion line by line.
      {recipelib::platform::FileOperation::Read, 1, "Error reading EXPORT.MMF: Input/output error\n"},
      {recipelib::platform::FileOperation::Read, 12, "Error reading EXPORT.MMF: Input/output error\n"},
      {recipelib::platform::FileOperation::Write, 3, "Error writing RECIPE.TXT: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    TempDir dir;
    WriteFileBytes(dir.File("EXPORT.MMF"), ThreeRecipes);
    const RunResult run = RunInChild(
        [&] {
          recipelib::platform::FailFileOperation(c.operation, c.nth);
          ConvertExport();
        },
        dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 1);
    ASSERT_GE(run.Output.size(), std::string(c.report).size());
    EXPECT_TRUE(SameBytes(run.Output.substr(run.Output.size() - std::string(c.report).size()),
                          c.report));
  }
}

#ifndef _WIN32  // closed descriptors, named pipes and file-size limits are POSIX
TEST(Mastimpt, ClosedStandardDescriptorsKeepTheScreenOutOfTheFiles) {
  // A closed standard descriptor reads and writes nothing; the files the
  // program opens never take its place.
  struct Case {
    std::vector<int> closed;
    const char* answer;
    std::string recipes;
    std::string shown;  // empty when standard output is closed
  };
  const Case cases[] = {
      {{0, 1}, "Y", "", ""},  // no input: its end answers "N"
      {{0, 1, 2}, "Y", "", ""},
      {{0}, "Y", "", Banner() + Question(3, 'N')},
      {{1}, "Y", ThreeRecords, ""},
      {{1, 2}, "Y", ThreeRecords, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    TempDir dir;
    WriteFileBytes(dir.File("EXPORT.MMF"), ThreeRecipes);
    const RunResult run =
        RunProgramWithClosedDescriptors(Program, {"EXPORT.MMF"}, dir.Path(), c.answer, c.closed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), c.recipes));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EXPORT.MMF")), ThreeRecipes));
    EXPECT_TRUE(SameBytes(run.Output, c.shown));
  }
}
#endif

TEST(Mastimpt, EveryFileFaultEndsWithWholeRecords) {
  if (!recipelib::testing::ChildRunsAreForks()) {
    GTEST_SKIP() << "the sweep's hundreds of child runs are left to the POSIX builds";
  }
  recipelib::testing::FaultSweep sweep;
  sweep.WriteInputs = [](const std::string& folder) {
    WriteFileBytes(folder + "/EXPORT.MMF", ThreeRecipes);
  };
  sweep.RunProgram = ConvertExport;
  sweep.RecordOpening = Start;
  sweep.FileNames = {"EXPORT.MMF", "RECIPE.TXT"};
  sweep.OpenStops = {"\nCan find or open file: EXPORT.MMF\n",
                     "\nCan find or open file: RECIPE.TXT\n"};
  EXPECT_GT(recipelib::testing::ExpectEveryFileFaultEndsCleanly(sweep), 50);
}

#ifndef _WIN32  // closed descriptors, named pipes and file-size limits are POSIX
TEST(Mastimpt, ConvertsAPipeAsItConvertsTheFile) {
  recipelib::testing::ExpectPipeConvertsAsTheFile(Program, "EXPORT.MMF", "PIPE.MMF", ThreeRecipes);
}
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool UnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool UnderThreadSanitizer = true;
#else
constexpr bool UnderThreadSanitizer = false;
#endif
#else
constexpr bool UnderThreadSanitizer = false;
#endif

#ifndef _WIN32  // closed descriptors, named pipes and file-size limits are POSIX
TEST(Mastimpt, AFileThatStopsGrowingKeepsWholeRecords) {
  // A file-size limit makes the system take part of a block of records and
  // then refuse the rest, as a filling disk does: RECIPE.TXT keeps the whole
  // records before the limit, and the report gives the system's reason.
  // A large export is handed to the system in blocks while it is converted,
  // a small one at the close.
  for (const int count : {4000, 100}) {
    std::vector<std::string> lines;
    for (int k = 1; k <= count; ++k) {
      lines.insert(lines.end(), {Header, " ", "Title: R" + std::to_string(k), "Categories: X",
                                 "Yield: 1", " ", "      1 c  Rice", " ", "Boil."});
    }
    lines.insert(lines.end(), {"MMMMM", " ", ""});
    TempDir dir;
    WriteFileBytes(dir.File("EXPORT.MMF"), DosLines(lines));
    const RunResult clean = RunProgram(Program, {"EXPORT.MMF"}, dir.Path(), "Y");
    ASSERT_EQ(clean.ExitCode, 0);
    const std::string all = ReadFileBytes(dir.File("RECIPE.TXT"));
    // Each limit both in this process and in the program itself, started as
    // a shell starts it, with the signal of the limit (SIGXFSZ) at its
    // default, which ends a program that does not set it aside.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{600000}, rlim_t{1048576 + 7}}) {
      if (limit >= all.size()) continue;
      for (const bool program : {false, true}) {
        // The ThreadSanitizer runtime writes a file of its own before the
        // program starts, which no limit of 0 lets through.
        if (program && limit == 0 && UnderThreadSanitizer) continue;
        SCOPED_TRACE(std::to_string(count) + " recipes, limit " + std::to_string(limit) +
                     (program ? ", the program" : ""));
        const RunResult run = RunInChild(
            [&] {
              ::signal(SIGXFSZ, program ? SIG_DFL : SIG_IGN);
              const rlimit size{limit, limit};
              ::setrlimit(RLIMIT_FSIZE, &size);
              if (!program) {
                ConvertExport();
                return;
              }
              std::string path = Program;
              std::string source = "EXPORT.MMF";
              char* const argv[] = {path.data(), source.data(), nullptr};
              ::execv(path.c_str(), argv);
              _exit(127);
            },
            dir.Path(), "Y");
        EXPECT_EQ(run.ExitCode, 1);
        const std::string report = "\nError writing RECIPE.TXT: File too large\n";
        ASSERT_GE(run.Output.size(), report.size());
        EXPECT_EQ(run.Output.substr(run.Output.size() - report.size()), report);
        const std::string kept = ReadFileBytes(dir.File("RECIPE.TXT"));
        EXPECT_LE(kept.size(), limit);
        EXPECT_TRUE(SameBytes(kept, all.substr(0, kept.size())));
        // It ends where the next record starts; and no whole record that
        // fits is lost.
        EXPECT_TRUE(kept.empty() || all.compare(kept.size(), Start.size(), Start) == 0);
        const std::size_t next = all.find(Start, kept.size() + 1);
        EXPECT_GT(next, limit);
      }
    }
  }
}
#endif

}  // namespace
}  // namespace mastimpt
