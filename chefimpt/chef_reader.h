// The reading half of CHEFIMPT: prepares the converter, counts the recipes of
// a Compu-Chef export, reads each recipe's block of lines into RecipeLines
// and takes the title, servings, categories and five note texts out of it.
#ifndef CHEFIMPT_CHEF_READER_H_
#define CHEFIMPT_CHEF_READER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "recipelib/line_store.h"
#include "recipelib/short_text.h"

namespace chefimpt {

// One line of a Compu-Chef block: the first 100 characters of a file line.
using ChefLine = recipelib::ShortText<100>;

// The text that ends every recipe of an export, wherever it stands in the
// first 100 characters of a line.
inline constexpr std::string_view RecipeMarkerText = "*** Recipe Via Compu-Chef (tm) ***";

// 100 spaces, built by InitChefConverter; clears and widens lines.
extern ChefLine Spaces100;

// A line of the block where the reader's store keeps it: the room of its
// own characters, not of 100.
using ChefLineRef = recipelib::StoredLine;

// The block of the recipe being converted, its lines numbered from 1 to
// Count, the marker line last. The tables hold room for at least 255 lines
// and grow for a longer recipe, never shrink; the entries after Count are
// left over from earlier blocks and mean nothing.
struct RecipeLinesType {
  // Where each line stands (ChefLineRef), entry 0 for line 1.
  std::vector<char*> Places;
  // The length of each line widened to 100 characters by ExtractChefFields,
  // which keeps of the widened line its text, without the spaces that
  // widen it, in Places; entry 0 for line 1.
  std::vector<unsigned char> Widths;
  int Count = 0;
  // True when a line of the block holds a character still to be folded (see
  // character_folding.h); the writer folds nothing otherwise.
  bool HoldsStandIns = false;
};
extern RecipeLinesType RecipeLines;

// Line `number` (1 to RecipeLines.Count) of the current block.
inline ChefLineRef RecipeLineAt(int number) {
  return {RecipeLines.Places[static_cast<std::size_t>(number - 1)]};
}

// The eight texts of one recipe that the writer puts into its record.
struct ChefFieldsType {
  ChefLine Title;
  ChefLine Categories;
  ChefLine Servings;
  ChefLine Calories;
  ChefLine FatGrams;
  ChefLine Cholesterol;
  ChefLine CookTime;
  ChefLine Marks;
};
extern ChefFieldsType ChefFields;

// Builds Spaces100, makes room for 255 lines in RecipeLines, switches the
// Note Pad and Shopping List windows off and sets up the measurement table
// and the text windows. Called once, before any file is opened; may end the
// program through the insufficient-memory stop.
void InitChefConverter();

// Reads SourceFile from its start to its end and returns the number of lines
// whose first 100 characters contain RecipeMarkerText (unfiltered). Leaves
// the file at its start. A failed read ends the program with the one-line
// report.
int CountChefRecipes();

// Reads the next block from the current position of SourceFile into
// RecipeLines: every line up to and including the next marker line, each
// cleaned by FilterLine, however many lines that takes. An end of file
// directly after the marker line is fine; an end of file before it ends the
// program with "Error: unexpected end of file,  program halted".
void ReadChefBlock();

// Works on the block just read: widens every line to 100 characters, removes
// its leading spaces (a line of spaces becomes empty), turns each "~" into
// the degree sign (248), replaces the ingredient heading (a line that begins
// with "INGREDIENTS") by "<I>" and the direction heading (one that begins
// with "DIRECTIONS") by "<P>", and sets ChefFields from the labelled lines.
// Each line keeps its text without the spaces after it; its width is kept
// in RecipeLines.Widths.
// A line holding a heading word elsewhere stays an ordinary line.
// The fields are emptied first, so a recipe without a labelled line gets an
// empty field (servings then "1", categories then ":").
void ExtractChefFields();

// Turns the categories text into a colon list: each run of three or more
// spaces becomes one colon, spaces after a colon go, and the list ends in a
// colon; a single space inside a name stays.
void MakeColonList(ChefLine& categories);

// After the last counted recipe: reads the rest of SourceFile and, when a
// line of it, however long, holds any character other than a space (a tab
// counts), ends the program with the unexpected-end stop, since a recipe
// there was cut off before its marker line. Blank lines are fine.
void CheckChefSourceEnd();

}  // namespace chefimpt

#endif  // CHEFIMPT_CHEF_READER_H_
