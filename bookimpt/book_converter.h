// The Edna's Cook Book converter: reads the recipe list of LIST.ECB, checks
// that RECIPE.ECB holds exactly the listed recipes in the listed order, and
// writes one record per recipe, copying the recipe text line by line.
#ifndef BOOKIMPT_BOOK_CONVERTER_H_
#define BOOKIMPT_BOOK_CONVERTER_H_

#include <cstdint>

#include "recipelib/short_text.h"

namespace bookimpt {

using recipelib::ShortText;

// One line of LIST.ECB: a title and two category fields.
struct BookEntry {
  ShortText<40> Title;
  ShortText<16> FirstCategory;
  ShortText<16> SecondCategory;
};

// The recipe list, the entry lines of LIST.ECB in order. Only the entry in
// hand is kept: the list is read in step with RECIPE.ECB, once while the two
// files are compared and again while the records are written, so that
// memory does not grow with the number of recipes.
struct RecipeListType {
  std::int64_t Current = 0;  // the number of the entry in Entry; 0 before the first
  bool Ended = false;        // LIST.ECB has no entry after Current
  BookEntry Entry;
  std::int64_t Count = -1;  // the number of entries, once the list was read to its end
};
extern RecipeListType RecipeList;
// The number of lines of RECIPE.ECB, counted by CompareBookFiles.
extern std::int64_t RecipeLineCount;
// The number of list titles found in order in RECIPE.ECB.
extern std::int64_t MatchedCount;

// Entry `number` of the recipe list; past the end of the list, an entry
// whose three fields are "|||||", which no real title equals. Reads LIST.ECB
// on from the entry in hand, or again from its start for an earlier one.
const BookEntry& ListEntry(std::int64_t number);

// The number of entries of the recipe list; the first time, reads LIST.ECB
// on to its end, where it then stands.
std::int64_t ListCount();

// Sets the reading of LIST.ECB (ListFile) back to its start. The entries
// are its lines, trimmed, other than heading lines holding "RECIPE LIST" and
// empty lines, each from its columns 1-40, 43-58, 60-75.
void ReadBookList();

// Reads RECIPE.ECB (SourceFile) from its start to its end, counting its lines
// and the list titles that stand in it in list order. Returns only when every
// listed title was found; otherwise shows the comparison abort and ends the
// program with exit code 4.
void CompareBookFiles();

// Reads RECIPE.ECB again and writes every record to RECIPE.TXT, showing each
// title and pausing after it. When RECIPE.ECB ends before the line count of
// the comparison, the unexpected-end stop ends the program; RECIPE.TXT keeps
// the records finished before the recipe that was cut.
void WriteBookRecipes();

}  // namespace bookimpt

#endif  // BOOKIMPT_BOOK_CONVERTER_H_
