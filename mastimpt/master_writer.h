// The writing side of MASTIMPT: takes the recipe that ReadMasterRecipe left
// in MasterLines apart by position, rebuilds its ingredient columns for the
// ingredient normaliser and appends its record to RECIPE.TXT.
#ifndef MASTIMPT_MASTER_WRITER_H_
#define MASTIMPT_MASTER_WRITER_H_

#include <cstdint>
#include <string_view>

#include "mastimpt/master_reader.h"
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

// Rebuilds one ingredient column (its first character a space) into the
// columns the normaliser reads: the amount (characters 1 to 7 as they
// stand), two blanks, the unit (characters 9 and 10 without their first
// blank, replaced through UnitCodeTable, filled with blanks to 6), two
// blanks and the text from character 12 on. At most 65 characters.
void RebuildIngredientLine(recipelib::WindowLine& line);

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
