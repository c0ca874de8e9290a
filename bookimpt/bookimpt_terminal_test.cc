// BOOKIMPT on a terminal of its own: raw keys without echo, the answer shown
// in upper case, the break key, SIGTERM and SIGHUP, and a RECIPE.ECB that
// gets shorter while the question waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "recipelib/testing/test_support.h"

namespace bookimpt {
namespace {

using recipelib::testing::PseudoTerminalsAvailable;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::StartInTerminal;
using recipelib::testing::TempDir;
using recipelib::testing::TerminalIsCooked;
using recipelib::testing::TerminalRun;
using recipelib::testing::TypeKeys;
using recipelib::testing::WaitForScreenText;
using recipelib::testing::WaitForTerminalExit;
using recipelib::testing::WaitForUnreadScreen;
using recipelib::testing::WaitUntilCatching;
using recipelib::testing::WriteFileBytes;

const std::string Program = BOOKIMPT_PATH;
const std::string Prompt = "recipes?  [Y/N]  ";
// Enough recipes that the conversion, with its pause after each, is still
// running when the break key comes.
const char* const Titles[] = {"Toast", "Soup", "Tea", "Stew", "Rice", "Pie", "Jam", "Bread"};
const std::string RecordStart =
    "\r\n<S>------------------------- Mealwright -------------------------\r\n";

// The records of the fixture's first `count` recipes.
std::string FinishedRecords(std::size_t count) {
  std::string records;
  for (std::size_t i = 0; i < count; ++i) {
    records +=
        RecordStart + Titles[i] + "\r\n\r\n1\r\n\r\n<I>\r\nsome ingredient\r\n<P>\r\nsome step\r\n";
  }
  return records;
}

// True when `written` is the records of the first recipes, at least one and
// not all: the run was stopped while converting, between two records.
bool IsWholeRecordsCutShort(const std::string& written) {
  for (std::size_t count = 1; count < std::size(Titles); ++count) {
    if (written == FinishedRecords(count)) return true;
  }
  return false;
}

class BookimptTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PseudoTerminalsAvailable()) {
      GTEST_SKIP() << "the terminal tests need a pseudo-terminal (POSIX only)";
    }
    std::string list;
    std::string recipes;
    for (const char* title : Titles) {
      list += std::string(title) + "\r\n";
      recipes += std::string(title) + "\r\n\r\nsome ingredient\r\n\r\nsome step\r\n";
    }
    WriteFileBytes(dir.File("LIST.ECB"), list);
    WriteFileBytes(dir.File("RECIPE.ECB"), recipes);
  }

  TempDir dir;
};

TEST_F(BookimptTerminal, IgnoresOtherKeysSilentlyAndShowsTheAnswerInUpperCase) {
  TerminalRun run = StartInTerminal(Program, {}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  EXPECT_NE(run.Screen.find("\x1b[H\x1b[2J"), std::string::npos);  // the screen was cleared
  const std::size_t before = run.Screen.size();
  // Letters, Enter, an arrow key's escape sequence and a function key's.
  TypeKeys(run, "x q\r\x1b[A\x1bOP\x1b[15~");
  TypeKeys(run, "n");
  ASSERT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_EQ(run.Screen.substr(before), "N\r\n\r\n");
  EXPECT_TRUE(TerminalIsCooked(run));
  EXPECT_EQ(ReadFileBytes(dir.File("RECIPE.TXT")), "");
}

TEST_F(BookimptTerminal, BreakKeyWhileWaitingEndsWith255) {
  TerminalRun run = StartInTerminal(Program, {}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  const std::size_t before = run.Screen.size();
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_EQ(run.Screen.substr(before), "^C\r\n");
  EXPECT_TRUE(TerminalIsCooked(run));
}

TEST_F(BookimptTerminal, BreakKeyAtTheQuestionKeepsAnOldRecipeFile) {
  WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
  TerminalRun run = StartInTerminal(Program, {}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_TRUE(TerminalIsCooked(run));
  EXPECT_EQ(ReadFileBytes(dir.File("RECIPE.TXT")), "corrected by hand\r\n");
}

TEST_F(BookimptTerminal, BreakKeyWhileConvertingKeepsOnlyWholeRecords) {
  TerminalRun run = StartInTerminal(Program, {}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "y");
  ASSERT_TRUE(WaitForScreenText(run, "     Soup"));
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_NE(run.Screen.find("^C\r\n"), std::string::npos);
  EXPECT_TRUE(TerminalIsCooked(run));
  // The break came after the second title was shown: the file holds the
  // records finished before it, each one whole.
  const std::string record_start =
      "\r\n<S>------------------------- Mealwright -------------------------\r\n";
  const std::string written = ReadFileBytes(dir.File("RECIPE.TXT"));
  std::string finished;
  bool matched = false;
  for (const char* title : Titles) {
    finished += record_start + title + "\r\n\r\n1\r\n\r\n<I>\r\nsome ingredient\r\n<P>\r\nsome step\r\n";
    matched = matched || written == finished;
  }
  EXPECT_TRUE(matched) << recipelib::testing::Escaped(written);
  EXPECT_NE(written, finished);  // the break came before the end
}

TEST_F(BookimptTerminal, BreakKeyShowsCaretCEveryTimeAfterAllThatWasShown) {
  // The break key comes while the terminal still holds text the program
  // showed and nobody has read yet: that text and the "^C" after it arrive.
  for (std::size_t shown = 1; shown <= 4; ++shown) {
    SCOPED_TRACE(Titles[shown - 1]);
    TempDir run_dir;
    WriteFileBytes(run_dir.File("LIST.ECB"), ReadFileBytes(dir.File("LIST.ECB")));
    WriteFileBytes(run_dir.File("RECIPE.ECB"), ReadFileBytes(dir.File("RECIPE.ECB")));
    TerminalRun run = StartInTerminal(Program, {}, run_dir.Path());
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, "y");
    ASSERT_TRUE(WaitForScreenText(run, std::string("     ") + Titles[shown - 1] + "\r\n"));
    // The next title is shown after the pause; the break comes before it is read.
    ASSERT_TRUE(WaitForUnreadScreen(run));
    TypeKeys(run, "\x03");
    EXPECT_EQ(WaitForTerminalExit(run), 255);
    EXPECT_NE(run.Screen.find(std::string("     ") + Titles[shown] + "\r\n"), std::string::npos)
        << recipelib::testing::Escaped(run.Screen);
    EXPECT_TRUE(run.Screen.ends_with("^C\r\n")) << recipelib::testing::Escaped(run.Screen);
    EXPECT_TRUE(IsWholeRecordsCutShort(ReadFileBytes(run_dir.File("RECIPE.TXT"))));
  }
}

TEST_F(BookimptTerminal, SigtermAndSighupWhilePausedKeepTheFinishedRecords) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    std::filesystem::remove(dir.File("RECIPE.TXT"));
    TerminalRun run = StartInTerminal(Program, {}, dir.Path());
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, "y");
    // Toast is finished once Soup is shown; the program pauses after it.
    ASSERT_TRUE(WaitForScreenText(run, "     Soup"));
    ::kill(run.Pid, signal_number);
    EXPECT_EQ(WaitForTerminalExit(run), 128 + signal_number);
    EXPECT_TRUE(TerminalIsCooked(run));
    const std::string written = ReadFileBytes(dir.File("RECIPE.TXT"));
    EXPECT_TRUE(IsWholeRecordsCutShort(written)) << recipelib::testing::Escaped(written);
  }
}

TEST_F(BookimptTerminal, BreakKeyEndsAListThatNeverEnds) {
  std::filesystem::remove(dir.File("LIST.ECB"));
  std::filesystem::create_symlink("/dev/zero", dir.File("LIST.ECB"));
  TerminalRun run = StartInTerminal(Program, {}, dir.Path());
  ASSERT_TRUE(WaitUntilCatching(run, SIGINT));
  const auto sent = std::chrono::steady_clock::now();
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));  // generous
  EXPECT_TRUE(run.Screen.ends_with("^C\r\n")) << recipelib::testing::Escaped(run.Screen);
  EXPECT_TRUE(TerminalIsCooked(run));
}

TEST(BookimptCutSource, RecipeFileCutWhileTheQuestionWaitsStopsAndKeepsTheRecordsBeforeTheCut) {
  // RECIPE.ECB is larger than one read window: whatever the comparison left
  // in memory, the conversion reads the cut part from the disk.
  const char* const titles[] = {"Bread", "Scones", "Rolls", "Buns", "Crumpets"};
  const std::string step(200, 's');
  TempDir dir;
  std::string list;
  std::string recipes;
  std::string records;
  std::size_t cut_at = 0;
  for (const char* title : titles) {
    list += std::string(title) + "\r\n";
    if (std::string(title) == "Buns") cut_at = recipes.size() + 5000;
    recipes += std::string(title) + "\r\n\r\nflour\r\n\r\n";
    records += RecordStart + title + "\r\n\r\n1\r\n\r\n<I>\r\nflour\r\n<P>\r\n";
    for (int i = 0; i < 150; ++i) {
      recipes += step + "\r\n";
      records += step + "\r\n";
    }
    if (std::string(title) == "Rolls") records += "|";  // the records kept end here
  }
  ASSERT_GT(recipes.size(), 128 * 1024u);
  WriteFileBytes(dir.File("LIST.ECB"), list);
  WriteFileBytes(dir.File("RECIPE.ECB"), recipes);
  TerminalRun run = StartInTerminal(Program, {}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  // Another program cuts RECIPE.ECB inside the fourth recipe, after the
  // comparison has counted its lines and before the conversion reads them.
  ASSERT_EQ(::truncate(dir.File("RECIPE.ECB").c_str(), static_cast<off_t>(cut_at)), 0);
  TypeKeys(run, "y");
  EXPECT_EQ(WaitForTerminalExit(run), 3);
  EXPECT_TRUE(
      run.Screen.ends_with("     Buns\r\nError: unexpected end of file,  program halted\r\n"))
      << recipelib::testing::Escaped(run.Screen.substr(run.Screen.size() - 200));
  EXPECT_TRUE(TerminalIsCooked(run));
  EXPECT_TRUE(recipelib::testing::SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")),
                                            records.substr(0, records.find('|'))));
}

TEST_F(BookimptTerminal, BreakKeyLeavesNoCopyOfAPipedCollection) {
  // Both files come through named pipes: each is copied into a scratch file
  // of the temporary folder, and the break key leaves none behind.
  TempDir piped;
  recipelib::testing::TemporaryFolderSetting scratch;
  const int list_writer = recipelib::testing::StartFifoWriter(piped.File("LIST.ECB"),
                                                              ReadFileBytes(dir.File("LIST.ECB")));
  const int recipe_writer = recipelib::testing::StartFifoWriter(
      piped.File("RECIPE.ECB"), ReadFileBytes(dir.File("RECIPE.ECB")));
  TerminalRun run = StartInTerminal(Program, {}, piped.Path());
  ASSERT_TRUE(WaitForScreenText(run, "Start conversion of 8 recipes?"));
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  recipelib::testing::StopFifoWriter(list_writer);
  recipelib::testing::StopFifoWriter(recipe_writer);
  EXPECT_TRUE(scratch.Empty());
}

}  // namespace
}  // namespace bookimpt
