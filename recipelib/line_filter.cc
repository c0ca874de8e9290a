#include "recipelib/line_filter.h"

#include "recipelib/character_folding.h"

namespace recipelib {

void FilterLine(ShortText<100>& line) { DecodeSourceLine(line.View(), line); }

}  // namespace recipelib
