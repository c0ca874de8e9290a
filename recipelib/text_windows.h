// Text windows and their line buffers. In the converters the windows are
// never shown: the Ingredients window's buffer is the work area of the
// ingredient normaliser, its lines stored and read by number from 1.
#ifndef RECIPELIB_TEXT_WINDOWS_H_
#define RECIPELIB_TEXT_WINDOWS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recipelib/short_text.h"

namespace recipelib {

// One line of a window: at most 79 characters.
using WindowLine = ShortText<79>;

// A window's lines, numbered from 1 to its LineCount.
using LineBuffer = std::vector<WindowLine>;

struct TextWindow {
  std::uint8_t CursorColumn = 1;
  std::uint8_t CursorLine = 1;
  std::uint8_t ScrollOffset = 0;
  std::uint8_t Left = 0;
  std::uint8_t Top = 0;
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
  std::uint8_t Colour = 0;
  std::uint8_t LineCount = 0;
  std::array<std::uint8_t, 4> Options{};
  ShortText<20> Title;
  ShortText<79> FileName;
  ShortText<79> HelpLine;
  LineBuffer Buffer;  // empty until AllocateWindowBuffer has run
};

// 79 blanks: marks a free line and pads texts to 79 characters.
extern WindowLine BlankLine;

extern bool NotePadEnabled;
extern bool ShoppingListEnabled;

extern TextWindow NotePadWindow;
extern TextWindow ShoppingListWindow;
extern TextWindow PreparationWindow;
extern TextWindow IngredientsWindow;

// Fills the four descriptors (Colour from WindowColour), builds BlankLine
// and gives a buffer of blank lines to each enabled window, in the order
// Note Pad, Shopping List, Preparation, Ingredients (the last two always).
// Set NotePadEnabled and ShoppingListEnabled first. Does not return when
// memory is short: the window that does not fit ends the program, and the
// later ones get no buffer.
void InitTextWindows();

// Gives `window` a buffer of LineCount lines, or ends the program through
// InsufficientMemoryStop when the largest free block is smaller than
// LineCount x 80 bytes.
void AllocateWindowBuffer(TextWindow& window);

// Sets every line to BlankLine and the cursor fields to 1, 1 and 0.
void ClearWindow(TextWindow& window);

// The highest line number whose line differs from BlankLine, or 0. An empty
// line or one of fewer than 79 blanks counts as used, and free lines between
// used ones do not shorten the count.
std::uint8_t LastUsedLine(const TextWindow& window);

// Line `number` (1 to LineCount) of the window's buffer.
inline WindowLine& WindowLineAt(TextWindow& window, std::size_t number) {
  return window.Buffer[number - 1];
}
inline const WindowLine& WindowLineAt(const TextWindow& window, std::size_t number) {
  return window.Buffer[number - 1];
}

}  // namespace recipelib

#endif  // RECIPELIB_TEXT_WINDOWS_H_
