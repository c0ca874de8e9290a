// BOOKIMPT from end to end: the real program in a temporary directory, the
// answer on its standard input, RECIPE.TXT and the console compared byte for
// byte.
#include <gtest/gtest.h>
#ifndef _WIN32  // the file-size limit and the program run from a child
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bookimpt/book_flow.h"
#include "recipelib/exit_codes.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/text_file.h"
#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/fault_sweep.h"
#include "recipelib/testing/labelled_recipes.h"
#include "recipelib/testing/test_support.h"

namespace bookimpt {
namespace {

using recipelib::testing::DosLines;
using recipelib::testing::ExpectedBanner;
using recipelib::testing::ExpectedQuestion;
using recipelib::testing::ExpectedSummary;
using recipelib::testing::FileExists;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunInChild;
using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::SameBytes;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

// The build passes the path in as a macro. Tests that inject faults call RunBookimpt in a child
// run instead, because the fault is set inside the running process.
const std::string Program = BOOKIMPT_PATH;

std::string Banner() { return ExpectedBanner(recipelib::ProgramKind::Book); }
std::string Summary() { return ExpectedSummary(recipelib::ProgramKind::Book); }
// `answer` is the letter the console shows, which is a capital whichever case was typed: "n" on
// the input still gives 'N' here.
std::string Question(int count, char answer) { return ExpectedQuestion(count, answer); }

// The same text is expected twice, after the banner on standard output and by itself on the error
// stream.
std::string CriticalError(const std::string& name) {
  return "\n              Critical Error\n\n              Can not find " + name +
         " file\n\n              Program Aborted\n\n";
}

// "Convertion" is spelt as the converter writes it. The two have to change together, or the tests
// of the abort screen fail.
const std::string ComparisonAbort =
    "\n\nAn error has been detected comparing the 2 input files\n\nConvertion program aborted\n\n";

// In the expected files this line stands between an empty line and the title. After the title come
// an empty line, the serving count "1" and the categories.
const std::string Start = "<S>------------------------- Mealwright -------------------------";

// A list line: title in columns 1-40, categories from columns 43 and 60.
std::string ListLine(const std::string& title, const std::string& first,
                     const std::string& second) {
  // The padding counts bytes, so the columns come out right only for text with one byte per
  // character. "Apple Crumble" has 13, gets 29 spaces and puts the first category at column 43.
  // BookForm pads UTF-8 titles by characters instead.
  std::string line = title;
  line.resize(42, ' ');
  line += first;
  if (!second.empty()) {
    // The "(" lands in column 59, between the two ranges the converter reads (43-58 and 60-75),
    // and the converter drops the ")". The category therefore comes back without brackets.
    line.resize(58, ' ');
    line += "(" + second + ")";
  }
  return line;
}

// GoogleTest builds a new fixture for each test, so tests do not share a directory. Cases looped
// inside one test do share it, and have to write again whatever an earlier case may have changed.
class BookimptRun : public ::testing::Test {
 protected:
  void WriteCollection(const std::vector<std::string>& list,
                       const std::vector<std::string>& recipes) {
    WriteFileBytes(dir.File("LIST.ECB"), DosLines(list));
    WriteFileBytes(dir.File("RECIPE.ECB"), DosLines(recipes));
  }
  RunResult Run(std::string_view answer) { return RunProgram(Program, {}, dir.Path(), answer); }
  std::string Output() { return ReadFileBytes(dir.File("RECIPE.TXT")); }

  TempDir dir;
};

TEST_F(BookimptRun, ConvertsASmallCollection) {
  // The heading and the empty line of the list are skipped. In the first recipe the first empty
  // line becomes <I> and the second <P>. The line of three spaces trims to an empty one and, with
  // no marker due any more, is dropped. The opening text and the empty line after it come before
  // the first title, so they make no record and no marker.
  WriteCollection(
      {"                         RECIPE LIST", "", ListLine("Apple Crumble", "Desserts", "Baking"),
       ListLine("Lentil Soup", "Soups", "Vegetarian"), ListLine("  Plain Omelette", "Eggs", "")},
      {"Recipes from the family kitchen", "", "Apple Crumble", "A family favourite.", "",
       "  4 apples, sliced  ", "1 cup flour", "", "Heat the oven to 375~.", "", "   ",
       "Bake 30 minutes.", "Lentil Soup", "", "1 cup red lentils", "", "Simmer 25 minutes.",
       "Plain Omelette", "Serves one.", "", "2 eggs"});
  const RunResult run = Run("Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(3, 'Y') +
                                        "     Apple Crumble\n     Lentil Soup\n"
                                        "     Plain Omelette\n" +
                                        Summary()));
  // Leading spaces shift the columns of the third list line: its first
  // category loses its first two characters into the unread columns.
  EXPECT_TRUE(SameBytes(
      Output(), DosLines({"Recipes from the family kitchen",
                          "", Start, "Apple Crumble", "", "1", "Desserts:Baking:",
                          "A family favourite.", "<I>", "4 apples, sliced", "1 cup flour", "<P>",
                          "Heat the oven to 375~.", "Bake 30 minutes.",
                          "", Start, "Lentil Soup", "", "1", "Soups:Vegetarian:", "<I>",
                          "1 cup red lentils", "<P>", "Simmer 25 minutes.",
                          "", Start, "Plain Omelette", "", "1", "gs:", "Serves one.", "<I>",
                          "2 eggs"})));
}

TEST(Bookimpt, AnswersHelpAndVersionAloneTouchingNoFile) {
  TempDir dir;
  recipelib::testing::ExpectHelpAndVersionTouchNoFile(Program, "bookimpt", dir.Path());
  // Any other command line is ignored, as before: here no LIST.ECB stops it.
  const RunResult ignored = RunProgram(Program, {"--help", "x"}, dir.Path(), "N");
  EXPECT_TRUE(SameBytes(ignored.Output, Banner() + CriticalError("LIST.ECB")));
}

TEST_F(BookimptRun, WritesNoMarkersForARecipeWithoutEmptyLines) {
  // With both categories empty, the category line is still written, as an empty line after "1". No
  // empty line in the recipe means that neither marker is called for.
  WriteCollection({ListLine("Toast", "", "")}, {"Toast", "Bread", "Toast it."});
  EXPECT_EQ(Run("y").ExitCode, 0);
  EXPECT_TRUE(SameBytes(Output(), DosLines({"", Start, "Toast", "", "1", "", "Bread", "Toast it."})));
}

TEST_F(BookimptRun, AnswerNKeepsAnOldFileAndShowsNoSummary) {
  WriteCollection({ListLine("Toast", "", "")}, {"Toast", "Bread"});
  WriteFileBytes(dir.File("RECIPE.TXT"), "old records\r\n");
  // The input is two keys that are no answer, then the escape sequence of the cursor-up key, then
  // "n". Expecting the plain question screen checks that the skipped keys leave nothing on the
  // console.
  const RunResult run = Run("x?\x1b[An");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(1, 'N')));
  EXPECT_EQ(Output(), "old records\r\n");
}

// CreateOutput runs before the question is asked, so an existing file has to survive being opened.
// Its old content may go only at EmptyOutput, after the answer Y.
TEST_F(BookimptRun, KeepsAnOldRecipeFileUntilTheAnswerIsY) {
  struct Case {
    const char* name;
    const char* answer;
    std::string console;
    std::string recipes;  // RECIPE.TXT afterwards
  };
  const std::string old = DosLines({"corrected by hand"});
  const Case cases[] = {
      {"answer N", "n", Banner() + Question(1, 'N'), old},
      {"end of the input", "q", Banner() + Question(1, 'N'), old},
      {"answer Y replaces it", "y", Banner() + Question(1, 'Y') + "     Toast\n" + Summary(),
       DosLines({"", Start, "Toast", "", "1", "", "Bread"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three files are written again for each case, so that no case depends on what the run
    // before it left in RECIPE.TXT.
    WriteCollection({ListLine("Toast", "", "")}, {"Toast", "Bread"});
    WriteFileBytes(dir.File("RECIPE.TXT"), old);
    const RunResult run = Run(c.answer);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(SameBytes(run.Output, c.console));
    EXPECT_TRUE(SameBytes(Output(), c.recipes));
  }
}

// RECIPE.TXT by another name for LIST.ECB or RECIPE.ECB (a symbolic or a
// hard link): writing it would empty the recipes or overwrite the list, so
// the program refuses it, as the other two refuse their source.
TEST(Bookimpt, RefusesRecipeTxtLinkedToAnInput) {
  struct Case {
    const char* name;
    const char* input;
    bool symbolic;
  };
  // A hard link has no target name to look at, so these cases pass only if the program recognises
  // the same file under two names, not just a link as such.
  const Case cases[] = {
      {"symbolic link to LIST.ECB", "LIST.ECB", true},
      {"symbolic link to RECIPE.ECB", "RECIPE.ECB", true},
      {"hard link to LIST.ECB", "LIST.ECB", false},
      {"hard link to RECIPE.ECB", "RECIPE.ECB", false},
  };
  const std::string list = DosLines({ListLine("Toast", "", "")});
  const std::string recipes = DosLines({"Toast", "Bread"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps the link of the case before from standing in the way of
    // the next.
    TempDir dir;
    WriteFileBytes(dir.File("LIST.ECB"), list);
    WriteFileBytes(dir.File("RECIPE.ECB"), recipes);
    if (c.symbolic) {
      // Where the system refuses to make symbolic links only these cases are passed over. The
      // hard-link cases still run.
      if (!recipelib::testing::MakeSymbolicLink(c.input, dir.File("RECIPE.TXT"))) continue;
    } else {
      std::filesystem::create_hard_link(dir.File(c.input), dir.File("RECIPE.TXT"));
    }
    // The answer Y is offered although the stop has to come before the question. The expected
    // screen goes straight from the banner to the error.
    const RunResult run = RunProgram(Program, {}, dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + "Error: RECIPE.TXT is the source file\n"));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("LIST.ECB")), list));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.ECB")), recipes));
  }
}

// The counterpart of the tests with an old file: here RECIPE.TXT does not exist beforehand, and
// the one opened before the question must be gone again unless the answer is Y.
TEST(Bookimpt, LeavesNoRecipeTxtItMadeWithoutTheAnswerY) {
  recipelib::testing::ExpectNoRecipeTxtLeftWithoutTheAnswerY(
      Program, {},
      {{"LIST.ECB", DosLines({ListLine("Toast", "", "")})},
       {"RECIPE.ECB", DosLines({"Toast", "Bread"})}});
}

TEST_F(BookimptRun, EndOfInputAnswersN) {
  WriteCollection({ListLine("Toast", "", "")}, {"Toast", "Bread"});
  // "q" is no answer, so the question is still open when the input ends, and the end counts as N.
  const RunResult run = Run("q");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(1, 'N')));
}

TEST_F(BookimptRun, CountZeroCopiesTheLinesWithoutRecords) {
  // The list holds only its heading, so zero matches equal zero entries and the comparison passes.
  // Without a title no record starts: the text lines are copied trimmed, and the empty line is
  // dropped because no marker is due.
  WriteCollection({"RECIPE LIST"}, {"  one  ", "", "two"});
  const RunResult run = Run("Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(0, 'Y') + Summary()));
  EXPECT_TRUE(SameBytes(Output(), DosLines({"one", "two"})));
}

TEST_F(BookimptRun, MismatchAbortsAndLeavesRecipeTxtAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> recipes;
  };
  // The list is Toast, Soup. In the first case "Soup" is passed over while Toast is awaited, which
  // leaves one match of two. The last case finds both titles, and then "|||||" equals the entry
  // handed out past the end of the list. That makes three matches against two entries, so this
  // line is a mismatch too.
  const Case cases[] = {
      {"titles out of order", {"Soup", "Toast"}},
      {"a title missing", {"Toast"}},
      {"an extra |||||", {"Toast", "Soup", "|||||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCollection({ListLine("Toast", "", ""), ListLine("Soup", "", "")}, c.recipes);
    WriteFileBytes(dir.File("RECIPE.TXT"), "kept\r\n");
    const RunResult run = Run("Y");
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + ComparisonAbort));
    EXPECT_TRUE(SameBytes(run.Errors, ComparisonAbort));
    // The comparison comes before RECIPE.TXT is opened, so the old bytes must still be there even
    // with Y waiting on the input.
    EXPECT_EQ(Output(), "kept\r\n");
  }
}

TEST_F(BookimptRun, CutsLongTitlesSoTheFullTitleNeverMatches) {
  // The list entry keeps columns 1-40, so it holds 40 of the 45 letters, while the recipe line is
  // compared with all 45. That gives no match against one entry, and the run aborts.
  const std::string title(45, 'T');
  WriteCollection({title}, {title});
  EXPECT_TRUE(SameBytes(Run("Y").Output, Banner() + ComparisonAbort));
}

TEST_F(BookimptRun, NamesTheFileThatCannotBeOpened) {
  struct Case {
    const char* name;
    bool list;
    bool recipes;
    const char* reported;
  };
  // With both files missing, the list is the one reported, which fixes the order in which the
  // inputs are opened.
  const Case cases[] = {
      {"both missing", false, false, "LIST.ECB"},
      {"recipe file missing", true, false, "RECIPE.ECB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir here;
    if (c.list) WriteFileBytes(here.File("LIST.ECB"), "");
    if (c.recipes) WriteFileBytes(here.File("RECIPE.ECB"), "");
    const RunResult run = RunProgram(Program, {}, here.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + CriticalError(c.reported)));
    EXPECT_TRUE(SameBytes(run.Errors, CriticalError(c.reported)));
    EXPECT_FALSE(FileExists(here.File("RECIPE.TXT")));
  }
}

// A file that opens but whose first read fails (a file of /proc that gives
// no bytes at its start) is no missing file: the line names the read and the
// system's reason, with exit code 1.
TEST_F(BookimptRun, NamesAFailedFirstReadAsSuch) {
  // Both inputs are valid at first, then one of them is replaced, so the failure can come only
  // from the file named in the message.
  for (const char* name : {"LIST.ECB", "RECIPE.ECB"}) {
    SCOPED_TRACE(name);
    TempDir here;
    WriteFileBytes(here.File("LIST.ECB"), DosLines({ListLine("Toast", "", "")}));
    WriteFileBytes(here.File("RECIPE.ECB"), DosLines({"Toast"}));
    // A symbolic link cannot be made over an existing name, so the regular file has to go first.
    std::filesystem::remove(here.File(name));
    if (!recipelib::testing::MakeSymbolicLink("/proc/self/mem", here.File(name))) {
      GTEST_SKIP() << "no symbolic link to /proc/self/mem here";
    }
    const RunResult run = RunProgram(Program, {}, here.Path(), "Y");
    const std::string stop = "Error reading " + std::string(name) + ": Input/output error\n";
    // A missing file gives exit code 2, so the 1 here also shows that the two failures are kept
    // apart.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(SameBytes(run.Output, Banner() + stop));
    EXPECT_TRUE(SameBytes(run.Errors, stop));
    EXPECT_FALSE(FileExists(here.File("RECIPE.TXT")));
  }
}

TEST_F(BookimptRun, DirectoriesAreOpenFailures) {
  // A directory has the right name but cannot be read as a file. The program is expected to report
  // it just like a missing one.
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("LIST.ECB")));
  WriteFileBytes(dir.File("RECIPE.ECB"), "");
  EXPECT_TRUE(SameBytes(Run("Y").Output, Banner() + CriticalError("LIST.ECB")));

  TempDir other;
  // Two empty inputs agree, with zero matches and zero entries, so this run gets past the
  // comparison and fails at RECIPE.TXT. The expected screen has no question, because the output is
  // opened before asking.
  WriteFileBytes(other.File("LIST.ECB"), "");
  WriteFileBytes(other.File("RECIPE.ECB"), "");
  ASSERT_TRUE(std::filesystem::create_directory(other.File("RECIPE.TXT")));
  const RunResult run = RunProgram(Program, {}, other.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + CriticalError("RECIPE.TXT")));
}

TEST_F(BookimptRun, FindsLowerCaseFileNames) {
  // On a file system that tells upper and lower case apart, these names are found only by a search
  // that ignores case.
  WriteFileBytes(dir.File("list.ecb"), DosLines({ListLine("Toast", "Bread", "")}));
  WriteFileBytes(dir.File("Recipe.Ecb"), DosLines({"Toast", "", "Bread"}));
  EXPECT_EQ(Run("Y").ExitCode, 0);
  EXPECT_TRUE(SameBytes(Output(), DosLines({"", Start, "Toast", "", "1", "Bread:", "<I>", "Bread"})));
  EXPECT_TRUE(FileExists(dir.File("RECIPE.TXT")));
}

#ifndef _WIN32  // file-size limits are POSIX
// A write the system refuses (here for a file-size limit of 0 bytes; a link
// to /dev/full is refused as a link) is reported as it fails.
TEST_F(BookimptRun, AFailedWriteOfTheSystemIsReportedWithExitCodeOne) {
  WriteCollection({ListLine("Toast", "", "")}, {"Toast", "Bread"});
  // The limit is set in the child, so the test process keeps its own, and it stays in force across
  // execv. Going over it also raises SIGXFSZ, which by default ends a process. The expected exit
  // code and message are reached only if that signal does not end the run.
  const RunResult run = RunInChild(
      [] {
        const rlimit nothing{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &nothing);
        // execv takes pointers to characters that are not const, so the path is copied into a
        // string of its own.
        std::string path = Program;
        char* const argv[] = {path.data(), nullptr};
        ::execv(path.c_str(), argv);
        // Reached only when execv fails. _exit leaves without the exit handlers of the test
        // program, which the child must not run a second time.
        _exit(127);
      },
      dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 1);
  // The error stands after the summary: the refused write comes to light when the output is
  // closed, not while the record is being made.
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(1, 'Y') + "     Toast\n" + Summary() +
                                        "Error writing RECIPE.TXT: File too large\n"));
  EXPECT_EQ(Output(), "");
}
#endif

TEST_F(BookimptRun, SpellsEveryCharacterAndShowsTitlesAsTheSourceHasThem) {
  // A list in code page 437 and recipes in UTF-8 name the same titles; the
  // console shows them in UTF-8, the record in their ASCII spelling.
  WriteFileBytes(dir.File("LIST.ECB"),
                 DosLines({ListLine("Cr\x8Ame br\x96l\x82" "e", "Desserts", "Fran\x87" "aise")}));
  // Some literals are split after an escape, as in "\xA9" "e", because \x takes in every
  // hexadecimal digit that follows. Unsplit, the "e" would become part of the number.
  WriteFileBytes(dir.File("RECIPE.ECB"),
                 DosLines({"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "", "\xC2\xBD cup cream\t", "",
                           "Bake at 160\xC2\xB0" "C \xE2\x80\x93 30 minutes, \xCE\xB1."}));
  const RunResult run = Run("Y");
  EXPECT_EQ(run.ExitCode, 0);
  // The alpha in the last line has no ASCII spelling. It is left out of the record and counted
  // once in the note after the summary.
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(1, 'Y') +
                                        "     Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\n" + Summary() +
                                        "1 character without an ASCII spelling was left out\n"));
  // One half becomes "1/2" and the long dash "-", and the tab at the line end is trimmed. The
  // degree sign is written as byte F8, its place in code page 437, and not as ASCII.
  EXPECT_TRUE(SameBytes(Output(), DosLines({"", Start, "Creme brulee", "", "1",
                                            "Desserts:Francaise:", "<I>", "1/2 cup cream", "<P>",
                                            "Bake at 160\xF8" "C - 30 minutes, ."})));
}

TEST_F(BookimptRun, KeepsOddBytesLongLinesAndStopsAtCtrlZ) {
  const std::string long_line(3000, 'w');
  WriteFileBytes(dir.File("LIST.ECB"), DosLines({ListLine("Toast", "", "")}));
  // The length 8 is given because a string made from the literal alone would stop at the NUL. The
  // line of 3000 letters keeps its first 255, and the rest is not carried over to another line.
  // Ctrl-Z in the middle of "after" ends the file there, so "af" still counts as a last line.
  WriteFileBytes(dir.File("RECIPE.ECB"),
                 DosLines({"Toast", std::string("nul\0byte", 8), long_line, "before"}) +
                     "af\x1Ater\r\nnever read\r\n");
  EXPECT_EQ(Run("Y").ExitCode, 0);
  // Control bytes go, as in the other readers.
  EXPECT_TRUE(SameBytes(Output(), DosLines({"", Start, "Toast", "", "1", "", "nulbyte",
                                            long_line.substr(0, 255), "before", "af"})));
}

TEST_F(BookimptRun, ConvertsListsOfMoreThanFiveHundredEntries) {
  std::vector<std::string> list;
  std::vector<std::string> recipes;
  std::vector<std::string> expected;
  for (int i = 1; i <= 620; ++i) {
    // "Recipe 1" also begins "Recipe 10" and "Recipe 100", so a comparison by prefix instead of
    // the whole line could match the wrong one.
    const std::string title = "Recipe " + std::to_string(i);
    list.push_back(ListLine(title, "", ""));
    recipes.push_back(title);
    // A recipe that is nothing but its title still gives a whole record of six lines, the last of
    // them the empty category line.
    for (const std::string& line : {std::string(), Start, title, std::string(), std::string("1"),
                                    std::string()}) {
      expected.push_back(line);
    }
  }
  WriteCollection(list, recipes);
  const RunResult run = Run("Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Output.find("Start conversion of 620 recipes?"), std::string::npos);
  EXPECT_TRUE(SameBytes(Output(), DosLines(expected)));
}

// RECIPE.ECB several read windows long, in each line-end form: the plain
// lines of a window are read together and those that are not plain (a tab,
// a line longer than 255 characters) one by one, and a line across the end
// of a window either way; the records are the same whatever the form.
TEST_F(BookimptRun, ReadsEveryLineAcrossReadWindowsInEachLineEndForm) {
  std::vector<std::string> list;
  std::vector<std::string> recipes;
  std::vector<std::string> expected;
  for (int i = 1; i <= 1500; ++i) {
    const std::string title = "Recipe " + std::to_string(i);
    const std::string note = "Note " + std::to_string(i);
    list.push_back(ListLine(title, "", ""));
    // The lines of 255 and 256 characters stand on either side of the limit: the first is kept
    // whole, the second loses its last letter. The tab reads as a space. The first empty line
    // turns into <I> and the second into <P>.
    for (const std::string& line :
         {"  " + title + "  ", note, std::string(), std::string("  2 cups flour  "),
          std::string("a\tb"), std::string(), std::string(255, 'y'), std::string(256, 'z')}) {
      recipes.push_back(line);
    }
    for (const std::string& line :
         {std::string(), Start, title, std::string(), std::string("1"), std::string(), note,
          std::string("<I>"), std::string("2 cups flour"), std::string("a b"), std::string("<P>"),
          std::string(255, 'y'), std::string(255, 'z')}) {
      expected.push_back(line);
    }
  }
  const std::string crlf = DosLines(recipes);
  std::string lf;
  std::string cr;
  // Dropping one byte of each pair gives the same lines with single-byte ends, so one expected
  // output serves all three forms.
  for (const char c : crlf) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"CR LF", crlf}, Case{"LF", lf}, Case{"CR", cr}}) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("LIST.ECB"), DosLines(list));
    WriteFileBytes(dir.File("RECIPE.ECB"), c.bytes);
    // Guards the test itself: should the read window grow, this fails instead of letting the file
    // fit into a few windows and leave the window edges untested.
    ASSERT_GT(c.bytes.size(), 5 * recipelib::platform::ReadWindowSize);
    const RunResult run = Run("Y");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Output.find("Start conversion of 1500 recipes?"), std::string::npos);
    EXPECT_TRUE(SameBytes(Output(), DosLines(expected)));
  }
}

TEST(BookimptFailures, AFailedReadOrWriteEndsWithOneLine) {
  // `nth` counts operations of one kind over the whole run. The third close is RECIPE.TXT because
  // the program closes the recipes first, then the list, then the output. A change in the order of
  // reading or closing shifts these numbers.
  struct Case {
    const char* name;
    recipelib::platform::FileOperation operation;
    int nth;
    const char* line;
  };
  // LIST.ECB holds one line and RECIPE.ECB two, and the list is read in step
  // with the recipes: in the comparison reads 1 and 3 are the recipes and 2
  // the list, in the conversion 4 and 6 the recipes and 5 the list.
  const Case cases[] = {
      {"reading the list", recipelib::platform::FileOperation::Read, 2,
       "Error reading LIST.ECB: Input/output error\n"},
      {"reading the list again", recipelib::platform::FileOperation::Read, 5,
       "Error reading LIST.ECB: Input/output error\n"},
      {"reading the recipes again", recipelib::platform::FileOperation::Read, 6,
       "Error reading RECIPE.ECB: Input/output error\n"},
      {"writing a record", recipelib::platform::FileOperation::Write, 3,
       "Error writing RECIPE.TXT: Input/output error\n"},
      {"closing the output", recipelib::platform::FileOperation::Close, 3,
       "Error closing RECIPE.TXT: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("LIST.ECB"), DosLines({ListLine("Toast", "", "")}));
    WriteFileBytes(dir.File("RECIPE.ECB"), DosLines({"Toast", "Bread"}));
    const RunResult run = RunInChild(
        [&] {
          // The fault is set inside the child, so it reaches neither the test process nor the next
          // case. RunBookimpt does not return; it ends the child with the exit code checked below.
          recipelib::platform::FailFileOperation(c.operation, c.nth);
          RunBookimpt();
        },
        dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, 1);
    const std::string& out = run.Output;
    // Without this check a shorter output would make the subtraction below wrap round, and substr
    // would throw instead of the test failing cleanly.
    ASSERT_GE(out.size(), std::string(c.line).size());
    // Only the end of the output is compared, since the text before it depends on how far the run
    // got.
    EXPECT_EQ(out.substr(out.size() - std::string(c.line).size()), c.line);
  }
}

// Three recipes, the first with text before its ingredient and preparation
// sections.
const std::vector<std::string> SweepList = {
    "RECIPE LIST", "", ListLine("Toast", "Breakfast", "Quick"), ListLine("Tea", "Drinks", ""),
    ListLine("Soup", "", "")};
// Every recipe has two empty lines, so each record carries both markers, and the three list lines
// have two categories, one and none. A record cut short at any of these points can be told from a
// whole one.
const std::vector<std::string> SweepRecipes = {
    "Toast", "Crisp.", "", "1 slice bread", "", "Toast it.",  //
    "Tea",   "",       "1 bag", "", "Steep.",                    //
    "Soup",  "",       "1 can", "", "Heat."};

TEST(BookimptFailures, EveryFileFaultEndsWithWholeRecords) {
  // Without fork a child run costs far more, and the sweep makes one run after another.
  if (!recipelib::testing::ChildRunsAreForks()) {
    GTEST_SKIP() << "the sweep's hundreds of child runs are left to the POSIX builds";
  }
  recipelib::testing::FaultSweep sweep;
  sweep.WriteInputs = [](const std::string& folder) {
    WriteFileBytes(folder + "/LIST.ECB", DosLines(SweepList));
    WriteFileBytes(folder + "/RECIPE.ECB", DosLines(SweepRecipes));
  };
  sweep.RunProgram = [] { RunBookimpt(); };
  // A record opens with an empty line and then the start line, so the line end before the start
  // line belongs to the pattern.
  sweep.RecordOpening = "\r\n" + Start;
  sweep.FileNames = {"LIST.ECB", "RECIPE.ECB", "RECIPE.TXT"};
  // The stops are in the same order as the file names above.
  sweep.OpenStops = {CriticalError("LIST.ECB"), CriticalError("RECIPE.ECB"),
                     CriticalError("RECIPE.TXT")};
  // The lower bound keeps the test from passing when the sweep ends early and has tried hardly any
  // faults.
  EXPECT_GT(recipelib::testing::ExpectEveryFileFaultEndsCleanly(sweep), 50);
}

#ifndef _WIN32  // named pipes are POSIX
TEST(BookimptFailures, ConvertsPipesAsItConvertsTheFiles) {
  TempDir dir;
  // A pipe cannot be read twice, yet the converter goes through both inputs a second time after
  // the comparison, so their bytes have to be kept somewhere. This folder has to be empty at the
  // end, which shows that no temporary file is left in it.
  recipelib::testing::TemporaryFolderSetting scratch;
  WriteFileBytes(dir.File("LIST.ECB"), DosLines(SweepList));
  WriteFileBytes(dir.File("RECIPE.ECB"), DosLines(SweepRecipes));
  const RunResult from_files = RunProgram(Program, {}, dir.Path(), "Y");
  const std::string from_files_recipes = ReadFileBytes(dir.File("RECIPE.TXT"));
  TempDir piped;
  const int list_writer =
      recipelib::testing::StartFifoWriter(piped.File("list.ecb"), DosLines(SweepList));
  const int recipe_writer =
      recipelib::testing::StartFifoWriter(piped.File("RECIPE.ECB"), DosLines(SweepRecipes));
  const RunResult from_pipes = RunProgram(Program, {}, piped.Path(), "Y");
  recipelib::testing::StopFifoWriter(list_writer);
  recipelib::testing::StopFifoWriter(recipe_writer);
  EXPECT_EQ(from_pipes.ExitCode, 0);
  EXPECT_TRUE(SameBytes(from_pipes.Output, from_files.Output));
  EXPECT_TRUE(SameBytes(ReadFileBytes(piped.File("RECIPE.TXT")), from_files_recipes));
  EXPECT_TRUE(scratch.Empty());
}
#endif

using recipelib::testing::EncodedAs;
using recipelib::testing::EncodedLines;
using recipelib::testing::LabelledRecipe;
using recipelib::testing::LabelledRecipes;

// A labelled recipe as the two files of a collection have it: its list line
// and its lines in RECIPE.ECB, in UTF-8.
struct BookRecipe {
  std::string ListLine;
  std::vector<std::string> Lines;
};

// The empty line after the title brings out <I>, and the one after the ingredients <P>. Everything
// stays in UTF-8 here; the caller encodes it afterwards, so the columns are already settled in
// characters.
BookRecipe BookForm(const LabelledRecipe& recipe) {
  // The list's columns count characters, however many bytes each takes.
  std::string title = recipe.Title;
  // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so leaving those out
  // counts characters. "Crème" has 6 bytes but 5 characters, gets 37 spaces and puts "Desserts" at
  // column 43.
  const auto characters = static_cast<std::size_t>(
      std::count_if(title.begin(), title.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  // The title must have at most 42 characters, because the subtraction is unsigned and would wrap
  // round to a huge count.
  title.append(42 - characters, ' ');
  BookRecipe book = {title + "Desserts", {recipe.Title, ""}};
  for (const auto& ingredient : recipe.Ingredients) {
    book.Lines.push_back(ingredient.Amount + " " + ingredient.Unit + " " + ingredient.Text);
  }
  book.Lines.push_back("");
  for (const std::string& line : recipe.Preparation) book.Lines.push_back(line);
  return book;
}

struct BookRun {
  RunResult Run;
  std::string Recipes;
};

BookRun ConvertCollection(const std::vector<std::string>& list,
                          const std::vector<std::string>& recipes,
                          const std::vector<std::string>& options = {}) {
  // Every call has a directory of its own, so a run cannot pick up the RECIPE.TXT of another. The
  // result is read before the directory goes at the return.
  TempDir dir;
  WriteFileBytes(dir.File("LIST.ECB"), DosLines(list));
  WriteFileBytes(dir.File("RECIPE.ECB"), DosLines(recipes));
  BookRun result;
  result.Run = RunProgram(Program, options, dir.Path(), "Y");
  result.Recipes = ReadFileBytes(dir.File("RECIPE.TXT"));
  return result;
}

// The UTF-8 form of each recipe gives the expected result, and the same recipe in its own encoding
// must match it in records and console alike. It is run once with the encoding decided from the
// bytes and once with it named by the option, for which the recipe's name has to be one the option
// accepts.
TEST(BookimptEncodings, ReadsEachRecipeInTheEncodingItIsWrittenIn) {
  std::vector<std::string> mixed_list;
  std::vector<std::string> mixed_recipes;
  std::vector<std::string> utf8_list;
  std::vector<std::string> utf8_recipes;
  for (const LabelledRecipe& recipe : LabelledRecipes()) {
    SCOPED_TRACE(recipe.Name);
    const BookRecipe utf8 = BookForm(recipe);
    const std::vector<std::string> encoded = EncodedLines(utf8.Lines, recipe.Encoding);
    const std::string list_line = EncodedAs(utf8.ListLine, recipe.Encoding);
    const BookRun expected = ConvertCollection({utf8.ListLine}, utf8.Lines);
    // Two runs that failed in the same way would also compare equal, so the reference run has to
    // succeed first.
    ASSERT_EQ(expected.Run.ExitCode, 0);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--encoding", std::string(recipe.Name)}}) {
      SCOPED_TRACE(options.empty() ? "decided" : "forced");
      const BookRun got = ConvertCollection({list_line}, encoded, options);
      EXPECT_EQ(got.Run.ExitCode, 0);
      EXPECT_TRUE(SameBytes(got.Recipes, expected.Recipes));
      EXPECT_TRUE(SameBytes(got.Run.Output, expected.Run.Output));
    }
    mixed_list.push_back(list_line);
    mixed_recipes.insert(mixed_recipes.end(), encoded.begin(), encoded.end());
    utf8_list.push_back(utf8.ListLine);
    utf8_recipes.insert(utf8_recipes.end(), utf8.Lines.begin(), utf8.Lines.end());
  }
  // All of them in one collection, recipe by recipe.
  const BookRun expected = ConvertCollection(utf8_list, utf8_recipes);
  const BookRun got = ConvertCollection(mixed_list, mixed_recipes);
  EXPECT_TRUE(SameBytes(got.Recipes, expected.Recipes));
  EXPECT_TRUE(SameBytes(got.Run.Output, expected.Run.Output));
}

TEST_F(BookimptRun, TellsTitlesWithDifferentCharactersWithoutASpellingApart) {
  // Alpha and Gamma of code page 437 have no spelling, but they differ.
  WriteCollection({ListLine("Pasta \xE0", "", "")}, {"Pasta \xE2", "Boil it."});
  const RunResult run = Run("Y");
  EXPECT_EQ(run.ExitCode, recipelib::ComparisonAbortCode);
  EXPECT_TRUE(SameBytes(run.Output, Banner() + ComparisonAbort));
  EXPECT_FALSE(FileExists(dir.File("RECIPE.TXT")));
}

TEST_F(BookimptRun, ShowsATitleAsTheSourceHasIt) {
  // Byte B1 of code page 437 is a shaded block, shown on the console as its three UTF-8 bytes. The
  // title stands in both files but is written to one record, so the note counts one character and
  // not two.
  WriteCollection({ListLine("A \xB1", "", "")}, {"A \xB1", "Serve."});
  const RunResult run = Run("Y");
  EXPECT_TRUE(SameBytes(run.Output, Banner() + Question(1, 'Y') + "     A \xE2\x96\x92\n" +
                                        Summary() +
                                        "1 character without an ASCII spelling was left out\n"));
}

TEST_F(BookimptRun, AnUnknownEncodingNameTouchesNoFile) {
  // The inputs are valid and agree, so nothing but the encoding name can stop this run. The option
  // is read before a file is opened.
  WriteCollection({ListLine("Toast", "", "")}, {"Toast", "Bread"});
  recipelib::testing::ExpectUnknownEncodingTouchesNoFile(Program, dir.Path(),
                                                         {"--encoding", "koi8-r"});
}

}  // namespace
}  // namespace bookimpt
