/*
 * Checks how the text windows are set up, given buffers, cleared and measured for used lines. The
 * fixture runs InitTextWindows before each test with both optional windows off, so tests start
 * from that state of the shared global windows. Memory tests replace the heap figures that the
 * allocator consults, giving the largest block first and the total second. Where the program is
 * expected to end, the body runs in a child process and is judged by its exit code and output.
 */
#include "recipelib/text_windows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "recipelib/memory_stop.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/heap_figures_testing.h"
#include "recipelib/testing/test_support.h"

namespace recipelib {
namespace {

class TextWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NotePadEnabled = false;
    ShoppingListEnabled = false;
    InitTextWindows();
  }
  // The heap figures outlive a test unless restored here. With a largest block of 4000 left in
  // force, the next SetUp would stop at the Preparation buffer, which needs 150 x 80 = 12000
  // bytes.
  void TearDown() override {
    platform::UseSystemHeapFigures();
    NotePadEnabled = false;
    ShoppingListEnabled = false;
  }
};

TEST_F(TextWindowsTest, FillsTheFourDescriptors) {
  struct Case {
    const TextWindow* window;
    int left, top, width, height, line_count;
    std::array<std::uint8_t, 4> options;
    const char* title;
    const char* file_name;
    const char* help_line;
  };
  const Case cases[] = {
      {&NotePadWindow,
       3,
       4,
       47,
       17,
       150,
       {0, 0, 1, 1},
       " Note Pad ",
       "MEALWRIT.NPD",
       "Edit NotePad     press F10 to exit"},
      {&ShoppingListWindow,
       8,
       4,
       65,
       17,
       200,
       {0, 0, 2, 1},
       " Shopping List ",
       "MEALWRIT.SLT",
       "Edit Shopping List    press F10 to exit"},
      {&PreparationWindow,
       4,
       7,
       47,
       14,
       150,
       {0, 0, 1, 1},
       " Preparation ",
       "MEALWRIT.M01",
       "Enter Preparation    press F10 to exit"},
      {&IngredientsWindow,
       11,
       7,
       65,
       14,
       50,
       {0, 0, 1, 1},
       " Ingredients ",
       "MEALWRIT.M02",
       "Press <Alt M> for Measurement Table, press F10 to exit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const TextWindow& w = *c.window;
    EXPECT_EQ(w.CursorColumn, 1);
    EXPECT_EQ(w.CursorLine, 1);
    EXPECT_EQ(w.ScrollOffset, 0);
    EXPECT_EQ(w.Left, c.left);
    EXPECT_EQ(w.Top, c.top);
    EXPECT_EQ(w.Width, c.width);
    EXPECT_EQ(w.Height, c.height);
    EXPECT_EQ(w.Colour, WindowColour());
    EXPECT_EQ(w.LineCount, c.line_count);
    EXPECT_EQ(w.Options, c.options);
    EXPECT_EQ(w.Title, c.title);
    EXPECT_EQ(w.FileName, c.file_name);
    EXPECT_EQ(w.HelpLine, c.help_line);
  }
  // The loop compares each Colour with WindowColour() itself and would accept whatever that
  // returns, so one window is also held to a literal value.
  EXPECT_EQ(IngredientsWindow.Colour, 0x05);
}

TEST_F(TextWindowsTest, GivesBlankBuffersToPreparationAndIngredientsOnly) {
  // BlankLine is held to a literal first, because the later checks for free lines compare against
  // it.
  EXPECT_EQ(BlankLine, std::string(79, ' '));
  EXPECT_TRUE(NotePadWindow.Buffer.empty());
  EXPECT_TRUE(ShoppingListWindow.Buffer.empty());
  // ASSERT rather than EXPECT: WindowLineAt does not check its index, so the loop below may run
  // only if all 150 lines exist.
  ASSERT_EQ(PreparationWindow.Buffer.size(), 150u);
  ASSERT_EQ(IngredientsWindow.Buffer.size(), 50u);
  for (std::size_t number = 1; number <= 150; ++number) {
    EXPECT_EQ(WindowLineAt(PreparationWindow, number), BlankLine) << number;
  }
  EXPECT_EQ(LastUsedLine(IngredientsWindow), 0);
  EXPECT_EQ(LastUsedLine(PreparationWindow), 0);
}

TEST_F(TextWindowsTest, GivesBuffersToTheOptionalWindowsWhenSwitchedOn) {
  NotePadEnabled = true;
  ShoppingListEnabled = true;
  // SetUp has already run this with both switches off; it must run again because the switches take
  // effect only during the call.
  InitTextWindows();
  ASSERT_EQ(NotePadWindow.Buffer.size(), 150u);
  ASSERT_EQ(ShoppingListWindow.Buffer.size(), 200u);
  EXPECT_EQ(WindowLineAt(ShoppingListWindow, 200), BlankLine);
  EXPECT_EQ(LastUsedLine(NotePadWindow), 0);
}

TEST_F(TextWindowsTest, LastUsedLineFindsTheHighestLineThatIsNotBlankLine) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> lines;  // line number, text
    int last_used;
  };
  const Case cases[] = {
      {"all free", {}, 0},
      {"free line between used ones",
       {{1, "a"}, {2, "b"}, {3, std::string(79, ' ')}, {4, "d"}, {5, "e"}},
       5},
      {"empty line counts as used", {{7, ""}}, 7},
      {"78 blanks count as used", {{9, std::string(78, ' ')}}, 9},
      {"79 blanks are free", {{2, "x"}, {9, std::string(79, ' ')}}, 2},
      {"last line", {{50, "z"}}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWindow(IngredientsWindow);
    for (const auto& [number, text] : c.lines)
      WindowLineAt(IngredientsWindow, number) = std::string_view(text);
    EXPECT_EQ(LastUsedLine(IngredientsWindow), c.last_used);
  }
}

TEST_F(TextWindowsTest, ClearWindowFreesEveryLineAndResetsTheCursor) {
  for (std::size_t number = 1; number <= 50; ++number) {
    WindowLineAt(IngredientsWindow, number) = "2 eggs";
  }
  // Values other than 1, 1 and 0, so that the reset shows.
  IngredientsWindow.CursorColumn = 9;
  IngredientsWindow.CursorLine = 4;
  IngredientsWindow.ScrollOffset = 3;
  ClearWindow(IngredientsWindow);
  EXPECT_EQ(LastUsedLine(IngredientsWindow), 0);
  EXPECT_EQ(WindowLineAt(IngredientsWindow, 50), BlankLine);
  EXPECT_EQ(IngredientsWindow.CursorColumn, 1);
  EXPECT_EQ(IngredientsWindow.CursorLine, 1);
  EXPECT_EQ(IngredientsWindow.ScrollOffset, 0);
}

TEST_F(TextWindowsTest, AllocatesWithExactlyLineCountTimes80BytesFree) {
  TextWindow window;
  window.LineCount = 50;
  // 50 lines x 80 bytes = 4000, exactly the largest block; only a smaller block stops the program.
  platform::SetHeapFiguresForTesting(4000, 4000);
  AllocateWindowBuffer(window);
  EXPECT_EQ(window.Buffer.size(), 50u);
}

TEST_F(TextWindowsTest, StopsWithOneByteLessInTheLargestBlock) {
  const testing::RunResult result = testing::RunInChild(
      [] {
        // The total is larger than the block asked for: only the largest
        // block counts.
        platform::SetHeapFiguresForTesting(3999, 123456);
        TextWindow window;
        window.LineCount = 50;
        AllocateWindowBuffer(window);
        // Reached only if the allocation returns, so this word in the output means the stop did
        // not happen.
        platform::WriteLine("allocated");
      },
      "", "");
  EXPECT_EQ(result.ExitCode, 5);
  EXPECT_NE(result.Output.find("Insufficient Memory"), std::string::npos) << result.Output;
  EXPECT_EQ(result.Output.find("allocated"), std::string::npos);
}

TEST_F(TextWindowsTest, InitTextWindowsStopsAtThePreparationBuffer) {
  const testing::RunResult result = testing::RunInChild(
      [] {
        // With the optional windows off, Preparation is the first to ask for memory, and its 12000
        // bytes are one more than the largest block. Ingredients needs only 4000 and would fit, so
        // the stop comes from Preparation.
        platform::SetHeapFiguresForTesting(11999, 20000);
        InitTextWindows();
        platform::WriteLine("allocated");
      },
      "", "");
  EXPECT_EQ(result.ExitCode, 5);
  // The message is expected to show the total, 20000, with blanks before it.
  EXPECT_NE(result.Output.find("        20000"), std::string::npos) << result.Output;
  EXPECT_EQ(result.Output.find("allocated"), std::string::npos);
}

}  // namespace
}  // namespace recipelib
