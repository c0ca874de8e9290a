// The reading side of MASTIMPT: the table of Meal-Master unit codes, the
// count of the recipes of an export file with the line each one starts on,
// and the reading of one recipe's lines into MasterLines.
//
// A header line is one that begins with "MMMMM" or "-----" and whose first
// 100 characters hold "meal-master" in any case; the recipe's lines run
// from the line after it, or the second line after it when that one is
// empty or blank, up to the line before the next header line, and the last
// recipe ends at
// the fourth-last line of the file, or at its last line when the last three
// lines are not all empty or trailer lines ("MMMMM", "-----"), as in a file
// cut off without its trailer. The recipes are read in one forward pass
// over the file after the count, so a conversion takes time in proportion to
// the file, and memory in proportion to its largest recipe.
#ifndef MASTIMPT_MASTER_READER_H_
#define MASTIMPT_MASTER_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "recipelib/line_store.h"
#include "recipelib/short_text.h"

namespace mastimpt {

using recipelib::ShortText;

// How a header line begins, one or the other, and the name it holds in
// any case within its first 100 characters.
inline constexpr std::string_view HeaderMarker = "MMMMM";
inline constexpr std::string_view HeaderDashes = "-----";
inline constexpr std::string_view HeaderName = "meal-master";

// One unit code of an export file and the measurement name that takes its
// place.
struct UnitCode {
  ShortText<2> Code;
  ShortText<6> Name;
};

using UnitCodeTableType = recipelib::NumberedArray<UnitCode, 19>;
extern UnitCodeTableType UnitCodeTable;

// What the count leaves for the reader: the number of recipes, and the
// number of lines in the file, which marks the end of the last recipe. The
// line on which each recipe starts (after its header line) is found again
// by the reader from the header lines it passes, so that memory does not
// grow with the number of recipes in the file.
struct RecipeStartLinesType {
  std::int64_t RecipeCount = 0;
  std::int64_t FileLineCount = 0;
};
extern RecipeStartLinesType RecipeStartLines;

// A line of a recipe: its first 100 characters, decoded by FilterLine (one
// byte per source character; the writer folds them).
using MasterLine = ShortText<100>;

// What the reader notes of a line it reads, so that the writer, which asks
// of every recipe line whether it holds a dash or a tilde, looks at the
// line again only when it does. A usual line is noted as it is read, and
// can hold no degree sign; any other line is left NotNoted, and the writer
// looks at it itself.
enum LineNote : unsigned char {
  HoldsDash = 1,
  HoldsTilde = 2,
  HoldsDegreeSign = 4,
  NotNoted = 128,
};

// A line of the recipe in hand where MasterLines keeps it.
using MasterLineRef = recipelib::StoredLine;

// The lines of the recipe in hand, numbered from 1. Only lines 1 to the n
// that ReadMasterRecipe returned belong to the recipe. Each line takes the
// room of its own characters in the reader's store, which is used again
// for each recipe; the tables grow when a recipe is longer than every one
// before it and never shrink.
struct MasterLinesType {
  // Where each line stands (MasterLineRef), entry 0 for line 1.
  std::vector<char*> Places;
  // What the reader noted of each line as it read it (LineNote), entry 0
  // for line 1; as long as Places.
  std::vector<unsigned char> Notes;
  // True when a line of the recipe in hand holds a character still to be
  // folded (see character_folding.h); the writer folds nothing otherwise.
  bool HoldsStandIns = false;

  MasterLineRef At(std::int64_t number) const {
    return {Places[static_cast<std::size_t>(number - 1)]};
  }
};
extern MasterLinesType MasterLines;

// Switches the Note Pad and Shopping List windows off, sets up the
// measurement table and the text windows (may end the program through
// InsufficientMemoryStop) and fills UnitCodeTable. Called once, before any
// file is opened.
void InitMasterConverter();

// The lookup of a unit text in UnitCodeTable: exactly, with case, in table
// order; a code found becomes its measurement name, anything else (the empty
// text included) stays as it is.
void LookUpUnitCode(ShortText<6>& unit);

// True when `line` (the first 100 characters of a file line, as read) is a
// header line: it begins (after a UTF-8 byte-order mark, if any) with
// HeaderMarker or HeaderDashes and holds
// HeaderName, its letters in either case. A line that holds the name
// further in, such as a header quoted in a recipe's text, is no header.
bool IsHeaderLine(std::string_view line);

// Reads SourceFile from its first line to its end, fills RecipeStartLines and
// returns the number of header lines. Lines are not filtered here. On return
// the source stands at its first line again. A failed read ends the program
// with the one-line report.
std::int64_t CountMasterRecipes();

// Sets the reader up for the source just opened from what an earlier
// CountMasterRecipes found in it, without counting it again.
void UseRecipeStartLines(const RecipeStartLinesType& counted);

// Reads recipe k (1 to the count) into MasterLines 1 to n, each line passed
// through FilterLine, and returns n (at least 1). Line 1 is the line after
// the header line, unless that one is empty or blank (after FilterLine):
// then it belongs to no recipe and line 1 is the one after it. The line
// that closes the
// recipe (the next header line, or the third-last line of the file) is read
// but not kept; the last recipe of a file whose last three lines are not all
// empty or trailer lines keeps them too, up to the file's last line. When
// the reading meets the end of the file before that, which happens for
// a header line fewer than three lines after the one before it when the
// line between them is blank, for a last header line among the last five
// lines of the file (four when the line after it is not blank) and for a
// header line on the last line, the program ends with the unexpected-end
// stop.
//
// The file is read forward from where the recipe before stopped, so calls
// for k = 1, 2, ... in turn read it once in all; a call for a recipe that
// starts before that point reads the file again from its first line and gets
// the same lines. The recipe ends at the next header line that the reading
// meets, or for the last recipe at the file's third-last line.
std::int64_t ReadMasterRecipe(std::int64_t k);

}  // namespace mastimpt

#endif  // MASTIMPT_MASTER_READER_H_
