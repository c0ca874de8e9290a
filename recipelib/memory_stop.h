// The insufficient-memory stop and the colour table that the windows take
// their colour from.
#ifndef RECIPELIB_MEMORY_STOP_H_
#define RECIPELIB_MEMORY_STOP_H_

#include <cstdint>

#include "recipelib/short_text.h"

namespace recipelib {

using ColourTableType = NumberedArray<std::uint8_t, 38>;
extern ColourTableType ColourTable;

// Slot 17 of the ColourTable.
std::uint8_t WindowColour();

// Sets the video mode afresh (40-column modes become 80-column ones), which
// clears the screen of a terminal, and on a display without colour (mode 7)
// stores the monochrome values into the ColourTable.
void SetScreenColours();

// Shows the 14-line message, yellow on black, with the total of free memory
// right-aligned in 12 characters on line 9, turns the colours back to light
// grey on black and ends the program with exit code 5. When standard
// output is not a terminal, the message goes to standard error as well.
[[noreturn]] void InsufficientMemoryStop();

}  // namespace recipelib

#endif  // RECIPELIB_MEMORY_STOP_H_
