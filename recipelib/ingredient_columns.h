// The ingredient normaliser's second half: quantities as a whole number and
// a kitchen fraction, lines laid out in quantity, unit and text columns, and
// the blank columns that no line needs squeezed out.
#ifndef RECIPELIB_INGREDIENT_COLUMNS_H_
#define RECIPELIB_INGREDIENT_COLUMNS_H_

#include <cstddef>
#include <span>

#include "recipelib/ingredient_parser.h"
#include "recipelib/short_text.h"
#include "recipelib/text_windows.h"

namespace recipelib {

// The quantity text of `q` (> 0): "1 1/2", "3/4", "12", or empty.
ShortText<79> FractionText(double q);

// The 79-character line: quantity right-aligned in columns 1 to 10, two
// blanks, the unit from column 13, the text from column 23.
ShortText<79> FormatIngredientLine(const ParsedIngredient& p);

// Column tests and removal over lines 1 to `n` of `window`.
bool ColumnIsBlank(const TextWindow& window, std::size_t n, std::size_t column);
void RemoveColumn(TextWindow& window, std::size_t n, std::size_t column);

// Rewrites lines 1 to LastUsedLine(window) in place into aligned columns.
void NormaliseIngredients(TextWindow& window);

// Normalises a recipe's ingredient lines of any number through the
// IngredientsWindow, in successive groups of its LineCount (50) lines, each
// group laid out on its own; the lines are rewritten in place. A list of at
// most 50 lines is laid out exactly as NormaliseIngredients lays out a
// window filled with it.
void NormaliseIngredientLines(std::span<WindowLine> lines);

}  // namespace recipelib

#endif  // RECIPELIB_INGREDIENT_COLUMNS_H_
