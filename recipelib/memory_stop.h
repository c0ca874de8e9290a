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

// Sets the video mode afresh (40-column modes become 80-column ones) and,
// on a display without colour, stores the monochrome values.
void SetScreenColours();

// Shows the 14-line message with the total of free memory and ends the
// program with exit code 0.
[[noreturn]] void InsufficientMemoryStop();

}  // namespace recipelib

#endif  // RECIPELIB_MEMORY_STOP_H_
