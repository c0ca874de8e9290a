// The Edna's Cook Book converter: reads the recipe list of LIST.ECB, checks
// that RECIPE.ECB holds exactly the listed recipes in the listed order, and
// writes one record per recipe, copying the recipe text line by line.
#ifndef BOOKIMPT_BOOK_CONVERTER_H_
#define BOOKIMPT_BOOK_CONVERTER_H_

#include <cstdint>
#include <vector>

#include "recipelib/short_text.h"

namespace bookimpt {

using recipelib::ShortText;

// One line of LIST.ECB: a title and two category fields.
struct BookEntry {
  ShortText<40> Title;
  ShortText<16> FirstCategory;
  ShortText<16> SecondCategory;
};

// The recipe list, entry 1 first; it holds every entry line of LIST.ECB.
extern std::vector<BookEntry> RecipeList;
// The number of lines of RECIPE.ECB, counted by CompareBookFiles.
extern std::int64_t RecipeLineCount;
// The number of list titles found in order in RECIPE.ECB.
extern std::int64_t MatchedCount;

// Entry `number` of the recipe list; past the end of the list, an entry
// whose three fields are "|||||", which no real title equals.
const BookEntry& ListEntry(std::int64_t number);

// The number of entries of the recipe list.
std::int64_t ListCount();

// Reads LIST.ECB (ListFile) from its start to its end into RecipeList:
// heading lines holding "RECIPE LIST" and empty lines are skipped, every
// other trimmed line gives an entry from its columns 1-40, 43-58, 60-75.
void ReadBookList();

// Reads RECIPE.ECB (SourceFile) from its start to its end, counting its lines
// and the list titles that stand in it in list order. Returns only when every
// listed title was found; otherwise shows the comparison abort and ends the
// program with exit code 0.
void CompareBookFiles();

// Reads RECIPE.ECB again and writes every record to RECIPE.TXT, showing each
// title and pausing after it. When RECIPE.ECB ends before the line count of
// the comparison, the unexpected-end stop ends the program; RECIPE.TXT keeps
// the records finished before the recipe that was cut.
void WriteBookRecipes();

}  // namespace bookimpt

#endif  // BOOKIMPT_BOOK_CONVERTER_H_
