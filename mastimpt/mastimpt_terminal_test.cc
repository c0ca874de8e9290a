// MASTIMPT on a terminal of its own: the keys that end the pauses, the keys
// that do not, no type-ahead left for the shell, the question shown on the
// terminal when the output goes to a file, and a plain terminal without
// escape sequences.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::DosLines;
using recipelib::testing::Escaped;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::SameBytes;
using recipelib::testing::StartInTerminal;
using recipelib::testing::TempDir;
using recipelib::testing::TerminalIsCooked;
using recipelib::testing::TerminalOptions;
using recipelib::testing::TerminalRun;
using recipelib::testing::TerminalTypeAhead;
using recipelib::testing::TypeKeys;
using recipelib::testing::WaitForScreenText;
using recipelib::testing::WaitForTerminalExit;
using recipelib::testing::WriteFileBytes;

const std::string Program = MASTIMPT_PATH;
const std::string Prompt = "recipes?  [Y/N]  ";
const std::string Header = "MMMMM----- Recipe via Meal-Master (tm) v8.05";

// 200 recipes: their pauses of 300 ms take a full minute.
constexpr int RecipeCount = 200;
constexpr auto PausesOfTheRun = std::chrono::seconds(60);

// An export of `count` small recipes titled R1, R2, ...
std::string Export(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) {
    lines.insert(lines.end(), {Header, " ", "Title: R" + std::to_string(k), "Categories: X",
                               "Yield: 1", " ", "1 c  Rice", " ", "Boil.", "", "MMMMM"});
  }
  lines.insert(lines.end(), {"", ""});
  return DosLines(lines);
}

class MastimptTerminal : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(dir.File("big.mmf"), Export(RecipeCount)); }

  // RECIPE.TXT as a run with the answer piped in writes it.
  std::string PipedRecipes() {
    TempDir other;
    const RunResult piped = RunProgram(Program, {dir.File("big.mmf")}, other.Path(), "Y");
    EXPECT_EQ(piped.ExitCode, 0);
    return ReadFileBytes(other.File("RECIPE.TXT"));
  }

  TempDir dir;
};

TEST_F(MastimptTerminal, SpaceEnterOrEscEndThePauses) {
  const std::string expected_recipes = PipedRecipes();
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {{"Space", " "}, {"Enter", "\r"}, {"Esc", "\x1b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path());
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, "y");
    ASSERT_TRUE(WaitForScreenText(run, " R1\r\n"));
    const auto pressed = std::chrono::steady_clock::now();
    TypeKeys(run, c.key);
    ASSERT_EQ(WaitForTerminalExit(run), 0);
    // Well before the pauses could have run out; the margin is wide on purpose.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, PausesOfTheRun / 2);
    // The titles still scroll to the end, and the records are the same.
    EXPECT_NE(run.Screen.find(" R200\r\n"), std::string::npos);
    EXPECT_NE(run.Screen.find("Steps for completion of conversion:"), std::string::npos);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), expected_recipes));
    EXPECT_TRUE(TerminalIsCooked(run));
  }
}

TEST_F(MastimptTerminal, OtherKeysLeaveThePauses) {
  TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "y");
  ASSERT_TRUE(WaitForScreenText(run, " R1\r\n"));
  // Letters, an arrow key (its sequence opens with an Esc) and a function key.
  TypeKeys(run, "qx\x1b[A\x1bOP");
  ASSERT_TRUE(WaitForScreenText(run, " R5\r\n"));
  int status = 0;
  EXPECT_EQ(::waitpid(run.Pid, &status, WNOHANG), 0);  // still converting
  EXPECT_EQ(run.Screen.find(" R200\r\n"), std::string::npos);
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_NE(run.Screen.find("^C\r\n"), std::string::npos);
  EXPECT_TRUE(TerminalIsCooked(run));
}

// Keys typed after the last one the program reads are dropped at its end,
// whichever way it ends.
TEST_F(MastimptTerminal, LeavesNoTypeAheadForTheShell) {
  struct Case {
    const char* name;
    const char* answer;  // typed at once, after the question shows
    int exit_code;
  };
  const Case cases[] = {
      {"answer N", "nzzz", 0},
      {"break key", "\x03zzz", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path());
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, c.answer);
    EXPECT_EQ(WaitForTerminalExit(run), c.exit_code);
    EXPECT_EQ(Escaped(TerminalTypeAhead(run)), "");
  }

  SCOPED_TRACE("normal end after a skip key");
  TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "y");
  ASSERT_TRUE(WaitForScreenText(run, " R1\r\n"));
  TypeKeys(run, " zzz");  // no pause reads the keys after the Space
  EXPECT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_EQ(Escaped(TerminalTypeAhead(run)), "");
}

TEST_F(MastimptTerminal, QuestionShownWhenOutputIsAFile) {
  TempDir other;
  const RunResult piped = RunProgram(Program, {dir.File("big.mmf")}, other.Path(), "N");
  const std::string log = dir.File("log.txt");
  TerminalRun run =
      StartInTerminal(Program, {"big.mmf"}, dir.Path(), {.Term = "xterm", .OutputPath = log});
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "n");
  EXPECT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_TRUE(SameBytes(run.Screen, "\r\n    Start conversion of 200 recipes?  [Y/N]  N\r\n\r\n"));
  // The file receives what a redirected run always wrote.
  EXPECT_TRUE(SameBytes(ReadFileBytes(log), piped.Output));
  EXPECT_TRUE(TerminalIsCooked(run));
}

TEST_F(MastimptTerminal, PlainTerminalGetsNoEscape) {
  WriteFileBytes(dir.File("small.mmf"), Export(2));
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    TerminalRun run =
        StartInTerminal(Program, {"small.mmf"}, dir.Path(), {.Term = term, .OutputPath = ""});
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, "y");
    EXPECT_EQ(WaitForTerminalExit(run), 0);
    EXPECT_NE(run.Screen.find(" R2\r\n"), std::string::npos);
    EXPECT_EQ(run.Screen.find('\x1b'), std::string::npos) << Escaped(run.Screen);
  }
}

}  // namespace
}  // namespace mastimpt
