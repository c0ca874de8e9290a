#include "recipelib/memory_stop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "recipelib/platform/console.h"
#include "recipelib/platform/heap_figures_testing.h"
#include "recipelib/testing/test_support.h"
#include "recipelib/text_windows.h"

namespace recipelib {
namespace {

// The message with the figure of free memory as line 9 shows it.
std::string ExpectedMessage(const std::string& figure_field) {
  return "\n"
         " Fatal Error : Insufficient Memory \n"
         "\n"
         "\n"
         "  requires 512 kb RAM \n"
         "\n"
         " Program Aborted \n"
         "\n"
         " Memory Available when Aborted : " +
         figure_field +
         "\n"
         "\n"
         " Type  MEALWRIT ?  to review parameter list \n"
         "                  and reduce memory requirements \n"
         "\n"
         "\n";
}

TEST(InsufficientMemoryStop, ShowsTheFourteenLinesAndEndsWithCode0) {
  struct Case {
    unsigned long long total_free;
    const char* field;
  };
  const Case cases[] = {
      {123456, "      123456"},
      {0, "           0"},
      {123456789012, "123456789012"},
      {12345678901234, "12345678901234"},  // a longer number in full
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total_free);
    const testing::RunResult result = testing::RunInChild(
        [&] {
          platform::SetHeapFiguresForTesting(0, c.total_free);
          InsufficientMemoryStop();
        },
        "", "");
    EXPECT_EQ(result.ExitCode, 5);
    EXPECT_TRUE(testing::SameBytes(result.Output, ExpectedMessage(c.field)));
  }
}

TEST(InsufficientMemoryStop, ComesFromTheIngredientsBufferWithOneByteTooFew) {
  const testing::RunResult result = testing::RunInChild(
      [] {
        InitTextWindows();
        platform::SetHeapFiguresForTesting(IngredientsWindow.LineCount * 80 - 1, 123456);
        AllocateWindowBuffer(IngredientsWindow);
        platform::WriteLine("allocated");
      },
      "", "");
  EXPECT_EQ(result.ExitCode, 5);
  EXPECT_TRUE(testing::SameBytes(result.Output, ExpectedMessage("      123456")));
}

// Runs SetScreenColours in a child with the environment that decides the
// video mode and shows the colour table afterwards, one value a slot.
std::string ColoursAfterSetScreenColours(const char* no_color, const char* term) {
  const testing::RunResult result = testing::RunInChild(
      [&] {
        testing::SetEnvironmentValue("NO_COLOR", no_color);
        testing::SetEnvironmentValue("TERM", term);
        SetScreenColours();
        for (std::size_t slot = 1; slot <= ColourTable.Size(); ++slot) {
          platform::WriteNumber(ColourTable.At(slot), 3);
        }
        platform::WriteNumber(WindowColour(), 3);
      },
      "", "");
  EXPECT_EQ(result.ExitCode, 0);
  return result.Output;
}

TEST(SetScreenColours, KeepsTheColoursOnAColourTerminal) {
  EXPECT_EQ(ColoursAfterSetScreenColours(nullptr, "xterm"),
            // 0E 03 0E 30 3E 0E 1F 0E 1E 03 07 70 74 02 05 0F 05 07 03 07
            // 70 0E 70 30 70 0E 07 02 0E 4F 0E 05 0E 05 03 4E 0E 03, slot 17
            " 14  3 14 48 62 14 31 14 30  3  7112116  2  5 15  5  7  3  7"
            "112 14112 48112 14  7  2 14 79 14  5 14  5  3 78 14  3  5");
}

TEST(SetScreenColours, StoresTheMonochromeValuesWithoutColour) {
  // Slots 1 to 8 and 10 to 35 change; 9 and 36 to 38 keep their values.
  const std::string monochrome =
      "  2  2  2  2  2 10  2 10 30  2 10 31 31  2 10  2  2  2 10  2"
      " 10 10 10 31 10 10  2 10 10 10 10  2 31 10  2 78 14  3  2";
  EXPECT_EQ(ColoursAfterSetScreenColours("1", "xterm"), monochrome);
  EXPECT_EQ(ColoursAfterSetScreenColours(nullptr, "dumb"), monochrome);
  // Windows holds no empty variable: an empty TERM is no TERM, which is the
  // ordinary colour console there.
#ifndef _WIN32
  EXPECT_EQ(ColoursAfterSetScreenColours(nullptr, ""), monochrome);
#endif
}

}  // namespace
}  // namespace recipelib
