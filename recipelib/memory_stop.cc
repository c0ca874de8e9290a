#include "recipelib/memory_stop.h"

#include <array>
#include <cstddef>

#include "recipelib/exit_codes.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/heap_figures.h"

namespace recipelib {
namespace {

constexpr ColourTableType InitialColours = {{
    0x0E, 0x03, 0x0E, 0x30, 0x3E, 0x0E, 0x1F, 0x0E, 0x1E, 0x03,  //  1 to 10
    0x07, 0x70, 0x74, 0x02, 0x05, 0x0F, 0x05, 0x07, 0x03, 0x07,  // 11 to 20
    0x70, 0x0E, 0x70, 0x30, 0x70, 0x0E, 0x07, 0x02, 0x0E, 0x4F,  // 21 to 30
    0x0E, 0x05, 0x0E, 0x05, 0x03, 0x4E, 0x0E, 0x03,              // 31 to 38
}};

// The monochrome values of slots 1 to 8 and 10 to 35; slots 9 and 36 to 38
// keep their colour values on a monochrome display.
constexpr std::array<std::uint8_t, 8> MonochromeSlots1To8 = {0x02, 0x02, 0x02, 0x02,
                                                             0x02, 0x0A, 0x02, 0x0A};
constexpr std::array<std::uint8_t, 26> MonochromeSlots10To35 = {
    0x02, 0x0A, 0x1F, 0x1F, 0x02, 0x0A, 0x02, 0x02, 0x02, 0x0A, 0x02, 0x0A, 0x0A,
    0x0A, 0x1F, 0x0A, 0x0A, 0x02, 0x0A, 0x0A, 0x0A, 0x0A, 0x02, 0x1F, 0x0A, 0x02};

constexpr std::size_t WindowColourSlot = 17;

// PC video modes: the 40-column colour text modes and the monochrome one.
constexpr int Text40Grey = 0;
constexpr int Text40Colour = 1;
constexpr int Text80Grey = 2;
constexpr int Text80Colour = 3;
constexpr int Monochrome = 7;

// PC colour numbers.
constexpr int Black = 0;
constexpr int LightGrey = 7;
constexpr int Yellow = 14;

// The lines of the message before and after the figure of free memory;
// blanks at either end of a line belong to it.
constexpr std::array<const char*, 8> LinesBeforeFigure = {
    "",
    " Fatal Error : Insufficient Memory ",
    "",
    "",
    "  requires 512 kb RAM ",  // two leading blanks
    "",
    " Program Aborted ",
    "",
};
constexpr const char* FigureLabel = " Memory Available when Aborted : ";
constexpr int FigureWidth = 12;
constexpr std::array<const char*, 5> LinesAfterFigure = {
    "",
    " Type  MEALWRIT ?  to review parameter list ",
    "                  and reduce memory requirements ",  // 18 leading blanks
    "",
    "",
};

}  // namespace

ColourTableType ColourTable = InitialColours;

std::uint8_t WindowColour() { return ColourTable.At(WindowColourSlot); }

void SetScreenColours() {
  const int mode = platform::VideoMode();
  switch (mode) {
    case Text40Grey:
      platform::SetVideoMode(Text80Grey);
      break;
    case Text40Colour:
      platform::SetVideoMode(Text80Colour);
      break;
    default:
      platform::SetVideoMode(mode);
      break;
  }
  if (mode == Monochrome) {
    for (std::size_t i = 0; i < MonochromeSlots1To8.size(); ++i) {
      ColourTable.At(1 + i) = MonochromeSlots1To8[i];
    }
    for (std::size_t i = 0; i < MonochromeSlots10To35.size(); ++i) {
      ColourTable.At(10 + i) = MonochromeSlots10To35[i];
    }
  }
}

void InsufficientMemoryStop() {
  platform::MirrorToStandardError();
  SetScreenColours();
  platform::SetColours(Yellow, Black);
  for (const char* line : LinesBeforeFigure) platform::WriteLine(line);
  platform::Write(FigureLabel);
  platform::WriteNumber(static_cast<long long>(platform::TotalFreeMemory()), FigureWidth);
  platform::WriteLine("");
  for (const char* line : LinesAfterFigure) platform::WriteLine(line);
  platform::SetColours(LightGrey, Black);
  platform::EndProgram(InsufficientMemoryCode);
}

}  // namespace recipelib
