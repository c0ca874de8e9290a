// The writing side of MASTIMPT: takes the recipe that ReadMasterRecipe left
// in MasterLines apart by position, reads its ingredient columns from their
// fields for the normaliser's column layout and appends its record to
// RECIPE.TXT.
#ifndef MASTIMPT_MASTER_WRITER_H_
#define MASTIMPT_MASTER_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mastimpt/master_reader.h"
#include "recipelib/ingredient_columns.h"
#include "recipelib/text_windows.h"

namespace mastimpt {

// Edits MasterLines 1 to n in place and appends the recipe's record to
// RECIPE.TXT (OutputFile), then pauses 300 milliseconds. Line 1 is the
// title, line 2 the categories, line 3 the servings (each after its label),
// line 4 is not used, the lines from 5 up to the first empty one are the
// ingredient block of two columns and the lines after it the preparation.
// An empty line followed (after any more empty lines) by the heading of an
// ingredient group, "MMMMM-----THE SAUCE-----" or "-----CRUST-----", does not
// end the block: the group stays in it, and each such heading in the block
// is written as its text ("THE SAUCE"). A recipe of fewer than 3 lines gets
// empty lines for what it lacks. Needs InitMasterConverter; shows nothing. A
// failed write ends the program with the one-line report.
void WriteMasterRecipe(std::int64_t n);

// Takes the dashes out of a line that holds a rule of them ("------"), all
// but the hyphens: a single dash with a letter or a digit A-Z, a-z, 0-9 on
// each side ("4-quart") stays.
void RemoveRuleDashes(MasterLine& line);
void RemoveRuleDashes(MasterLineRef line);

// Turns each tilde of the `length` characters from `chars` on that stands
// right after a digit ("350~F", "375~ oven") into the degree sign 0xF8;
// the others, mostly separators and web addresses, stay.
void TurnTildesIntoDegreeSigns(char* chars, std::size_t length);

// True when an ingredient-block line has an ingredient's shape: its first
// character a blank and its characters 1 to 7 only blanks, digits, "/",
// "." and "-", at least one of them a digit. A degree sign in such a line
// ("    3/4 c  Warm milk (110\xF8 to 115\xF8F)") does not start the
// preparation.
bool IsIngredientShaped(std::string_view line);
inline bool IsIngredientShaped(const MasterLine& line) { return IsIngredientShaped(line.View()); }

// The left (`left`) or right ingredient column of a block line: characters
// 1 to 39 and 42 on when each of characters 40 and 41 that the line has is
// a blank; otherwise the whole line is the left column and the right one
// is empty.
std::string_view IngredientColumn(std::string_view line, bool left);
inline std::string_view IngredientColumn(const MasterLine& line, bool left) {
  return IngredientColumn(line.View(), left);
}

// Reads one ingredient column for the layout into `fields`; `line` receives
// the text that the fields' text points into. A sub-heading's text is text
// alone. A column that begins with a blank is read from its fields: the
// quantity from the amount (characters 1 to 7) alone, by the parser's
// quantity rules; the unit from the unit code (characters 9 and 10 without
// their first blank, made its name through UnitCodeTable, any other code
// kept as it is, a blank field none); the text from character 12 on, its
// blanks collapsed and trimmed. An amount that does not read wholly as a
// quantity gives none and stands, trimmed, in front of the text with one
// blank. Only a blank amount lets the text's first word, or its first two
// when they read as a mixed number ("1 1/2"), give the quantity when they
// read wholly as one; only a blank unit field lets the word after the
// quantity give a unit by the parser's unit rule. Any other column is read
// as the normaliser reads a line. Folds when MasterLines.HoldsStandIns.
// Needs InitMasterConverter.
void ReadIngredientColumn(std::string_view column, bool sub_heading, recipelib::WindowLine& line,
                          recipelib::IngredientFields& fields);

// Empties a line of two or more characters that are all the same (a rule of
// dashes, say), unless that character is a digit ("44", "0000"). A line of
// one character stays. The line is a view of the characters to be written,
// which stay where they are.
void ClearUniformLine(std::string_view& line);

// Turns a categories text into the category list. A text that holds a
// comma is cut at its commas: each name is the text between two commas
// without its leading and trailing blanks, in lower case, its first 16
// characters; empty names are left out and the first five kept. Any other
// text is cut before the second to the fifth capital letter A to Z into at
// most five fields of at most 16 characters, in lower case, each without
// its trailing blanks. Either way a name then loses one trailing "s",
// unless it is shorter than four characters or ends in "ss", "us", "is" or
// "as", and every non-empty name is followed by ":".
void BuildCategoryList(MasterLine& line);

}  // namespace mastimpt

#endif  // MASTIMPT_MASTER_WRITER_H_
