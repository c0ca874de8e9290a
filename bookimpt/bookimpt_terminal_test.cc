// BOOKIMPT on a terminal of its own: raw keys without echo, the answer shown
// in upper case, and the break key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipelib/testing/test_support.h"

namespace bookimpt {
namespace {

using recipelib::testing::ReadFileBytes;
using recipelib::testing::StartInTerminal;
using recipelib::testing::TempDir;
using recipelib::testing::TerminalIsCooked;
using recipelib::testing::TerminalRun;
using recipelib::testing::TypeKeys;
using recipelib::testing::WaitForScreenText;
using recipelib::testing::WaitForTerminalExit;
using recipelib::testing::WriteFileBytes;

const std::string Program = BOOKIMPT_PATH;
const std::string Prompt = "recipes?  [Y/N]  ";
// Enough recipes that the conversion, with its pause after each, is still
// running when the break key comes.
const char* const Titles[] = {"Toast", "Soup", "Tea", "Stew", "Rice", "Pie", "Jam", "Bread"};

class BookimptTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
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
