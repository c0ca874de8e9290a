// The writing half of CHEFIMPT: one record of RECIPE.TXT for the recipe that
// the reader has just taken apart, its ingredient lines laid out by the
// shared ingredient normaliser and its directions wrapped at 47 columns.
#ifndef CHEFIMPT_CHEF_WRITER_H_
#define CHEFIMPT_CHEF_WRITER_H_

#include <cstddef>

#include "chefimpt/chef_reader.h"
#include "recipelib/text_windows.h"

namespace chefimpt {

// The widest note and preparation line.
inline constexpr std::size_t PreparationWidth = 47;

// Shows the title on the console and appends the recipe's record to
// RECIPE.TXT: start line, title, empty line, servings, categories, "<I>",
// the ingredient lines, "<P>", the five 47-character note lines, an empty
// line and the preparation lines; then marks the record finished and pauses
// 300 milliseconds. Reads RecipeLines and ChefFields as ExtractChefFields
// left them. A failed write ends the program with the one-line report.
void WriteChefRecipe();

// Writes the ingredient section: the lines after the last "<I>" line up to
// the one before the last "<P>" line (before the marker line when the block
// has no "<P>"; none when it has no "<I>"), each with its trailing spaces
// removed and its runs of spaces folded to one, widened to 79 characters and
// laid out by the normaliser (in successive windows of 50 lines for a longer
// section); every one, blank ones included, is written as the normaliser
// laid it out. A line that holds stand-ins is folded whole into a room of
// its own before it is laid out; the lines of RecipeLines stay as they are.
void WriteChefIngredients();

// Lays `line` out in `window_line` as the normaliser takes an ingredient
// line: without its trailing spaces, every run of spaces folded into one,
// then cut or filled up with spaces to the window line's 79 characters.
// `line` itself stays as it is.
void LayOutIngredientLine(const ChefLine& line, recipelib::WindowLine& window_line);

// Writes the direction lines between the last "<P>" line and the marker line
// as preparation lines of at most 47 characters: a blank line at each end is
// skipped, a blank line inside ends the paragraph with an empty line, and a
// line that stays under 47 characters with what is pending is written at
// once; a longer one is cut after the last space in its first 47 characters
// and the rest is joined to the next line. Writes nothing without a "<P>".
void WriteChefPreparation();

// True when `line` is empty or holds only spaces.
bool IsBlankLine(const ChefLine& line);

}  // namespace chefimpt

#endif  // CHEFIMPT_CHEF_WRITER_H_
