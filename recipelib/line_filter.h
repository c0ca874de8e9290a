// The cleaning of one source line before a converter keeps it: every
// character that a record may not hold is removed.
#ifndef RECIPELIB_LINE_FILTER_H_
#define RECIPELIB_LINE_FILTER_H_

#include "recipelib/short_text.h"

namespace recipelib {

// Removes from `line` every character other than line feed (10), carriage
// return (13), space to "~" (32 to 126) and the degree sign (248); the other
// characters keep their order.
void FilterLine(ShortText<100>& line);

}  // namespace recipelib

#endif  // RECIPELIB_LINE_FILTER_H_
