// The cleaning of one source line before a converter keeps it: the line is
// decoded, one byte per source character, and the control bytes go (see
// character_folding.h).
#ifndef RECIPELIB_LINE_FILTER_H_
#define RECIPELIB_LINE_FILTER_H_

#include <string_view>

#include "recipelib/short_text.h"

namespace recipelib {

// Stores in `line` the first 100 characters of the source line `source`
// (its raw bytes as read, up to 400 of them) as decoded text: line feed,
// carriage return, space to "~" and the degree sign (248) as they are, tab
// and the other blanks as a blank, other control bytes removed, and every
// other character as its spelling or its stand-in code; the characters
// keep their order.
void FilterLine(std::string_view source, ShortText<100>& line);

// The same on a line already read into `line`, in place.
void FilterLine(ShortText<100>& line);

}  // namespace recipelib

#endif  // RECIPELIB_LINE_FILTER_H_
