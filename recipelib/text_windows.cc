/*
 * Sets up four global text windows from constant layouts, gives them line buffers, and blanks or
 * measures those buffers. InitTextWindows goes in stages: descriptors first, then BlankLine, then
 * the buffers, and last the blanking, which copies BlankLine into each stored line. BlankLine is
 * also the mark by which LastUsedLine tells a free line from a used one, so it must keep its value
 * once the windows are filled.
 */
#include "recipelib/text_windows.h"

#include <algorithm>
#include <cstdint>

#include "recipelib/memory_stop.h"
#include "recipelib/platform/heap_figures.h"

namespace recipelib {

WindowLine BlankLine;

// InitTextWindows reads both flags, once to allocate and once to blank; setting one afterwards
// gives its window no buffer.
bool NotePadEnabled = false;
bool ShoppingListEnabled = false;

TextWindow NotePadWindow;
TextWindow ShoppingListWindow;
TextWindow PreparationWindow;
TextWindow IngredientsWindow;

namespace {

// The storage a line takes in a buffer: its length and 79 characters.
constexpr std::uint64_t BytesPerLine = 80;
// Ties the memory check to the real element size: a change to WindowLine stops the build instead
// of making the check count wrongly.
static_assert(sizeof(WindowLine) == BytesPerLine);

// Holds plain bytes and text pointers so that the layouts can be constexpr; FillWindow carries the
// texts over into the window's own ShortText fields.
struct WindowLayout {
  std::uint8_t Left;
  std::uint8_t Top;
  std::uint8_t Width;
  std::uint8_t Height;
  // A byte, so a window has at most 255 lines, and LastUsedLine can return a line number in the
  // same type.
  std::uint8_t LineCount;
  std::array<std::uint8_t, 4> Options;
  const char* Title;
  const char* FileName;
  const char* HelpLine;
};

// Titles keep their blank on either side; the help lines keep their runs of
// blanks.
constexpr WindowLayout NotePadLayout = {.Left = 3,
                                        .Top = 4,
                                        .Width = 47,
                                        .Height = 17,
                                        .LineCount = 150,
                                        .Options = {0, 0, 1, 1},
                                        .Title = " Note Pad ",
                                        .FileName = "MEALWRIT.NPD",
                                        .HelpLine = "Edit NotePad     press F10 to exit"};
constexpr WindowLayout ShoppingListLayout = {.Left = 8,
                                             .Top = 4,
                                             .Width = 65,
                                             .Height = 17,
                                             .LineCount = 200,
                                             .Options = {0, 0, 2, 1},
                                             .Title = " Shopping List ",
                                             .FileName = "MEALWRIT.SLT",
                                             .HelpLine = "Edit Shopping List    press F10 to exit"};
constexpr WindowLayout PreparationLayout = {.Left = 4,
                                            .Top = 7,
                                            .Width = 47,
                                            .Height = 14,
                                            .LineCount = 150,
                                            .Options = {0, 0, 1, 1},
                                            .Title = " Preparation ",
                                            .FileName = "MEALWRIT.M01",
                                            .HelpLine = "Enter Preparation    press F10 to exit"};
constexpr WindowLayout IngredientsLayout = {
    .Left = 11,
    .Top = 7,
    .Width = 65,
    .Height = 14,
    .LineCount = 50,
    .Options = {0, 0, 1, 1},
    .Title = " Ingredients ",
    .FileName = "MEALWRIT.M02",
    .HelpLine = "Press <Alt M> for Measurement Table, press F10 to exit"};

// Leaves Buffer alone, so filling a window neither gives it lines nor clears the ones it has.
void FillWindow(TextWindow& window, const WindowLayout& layout) {
  window.CursorColumn = 1;
  window.CursorLine = 1;
  window.ScrollOffset = 0;
  window.Left = layout.Left;
  window.Top = layout.Top;
  window.Width = layout.Width;
  window.Height = layout.Height;
  // Asked for at the time of the call; a later change of colour does not reach a window already
  // filled.
  window.Colour = WindowColour();
  window.LineCount = layout.LineCount;
  window.Options = layout.Options;
  window.Title = layout.Title;
  window.FileName = layout.FileName;
  window.HelpLine = layout.HelpLine;
}

// The lines of the window that its buffer really holds: all LineCount of
// them once AllocateWindowBuffer has run, none before.
std::size_t StoredLines(const TextWindow& window) {
  return std::min<std::size_t>(window.LineCount, window.Buffer.size());
}

void BlankAllLines(TextWindow& window) {
  // Without a buffer the count is 0 and nothing is written, so a window that was not enabled can
  // be cleared too.
  std::fill_n(window.Buffer.begin(), StoredLines(window), BlankLine);
}

}  // namespace

void InitTextWindows() {
  FillWindow(NotePadWindow, NotePadLayout);
  FillWindow(ShoppingListWindow, ShoppingListLayout);
  FillWindow(PreparationWindow, PreparationLayout);
  FillWindow(IngredientsWindow, IngredientsLayout);

  // Emptied first, so that a second call builds 79 blanks afresh instead of appending to the old
  // ones.
  BlankLine.Clear();
  for (int i = 0; i < 79; ++i) BlankLine.Append(' ');

  if (NotePadEnabled) AllocateWindowBuffer(NotePadWindow);
  if (ShoppingListEnabled) AllocateWindowBuffer(ShoppingListWindow);
  AllocateWindowBuffer(PreparationWindow);
  AllocateWindowBuffer(IngredientsWindow);

  // Allocation leaves default lines, not blank ones. An empty line counts as used, so without this
  // step LastUsedLine would report a fresh Note Pad as 150 lines long.
  if (NotePadEnabled) BlankAllLines(NotePadWindow);
  if (ShoppingListEnabled) BlankAllLines(ShoppingListWindow);
  BlankAllLines(PreparationWindow);
  BlankAllLines(IngredientsWindow);
}

void AllocateWindowBuffer(TextWindow& window) {
  // For example 200 lines need 16000 bytes, 150 need 12000 and 50 need 4000.
  const std::uint64_t size = window.LineCount * BytesPerLine;
  // The test is against the largest single free block, not the total.
  if (size > platform::LargestFreeBlock()) InsufficientMemoryStop();
  // Replaces whatever the buffer held, so allocating again loses the window's text.
  window.Buffer.assign(window.LineCount, WindowLine{});
}

void ClearWindow(TextWindow& window) {
  BlankAllLines(window);
  // Cursor positions count from 1, the scroll offset from 0.
  window.CursorColumn = 1;
  window.CursorLine = 1;
  window.ScrollOffset = 0;
}

std::uint8_t LastUsedLine(const TextWindow& window) {
  // Looking from the last line down finds the same line as keeping the last
  // that differs on the way up, and stops at the first used one.
  for (std::size_t number = StoredLines(window); number >= 1; --number) {
    if (!(WindowLineAt(window, number) == BlankLine)) return static_cast<std::uint8_t>(number);
  }
  // 0 is no line number: the lines are all blank, or the window has no buffer and the loop never
  // ran.
  return 0;
}

}  // namespace recipelib
