// The lines of a record of RECIPE.TXT, the Mealwright ASCII format: the
// start line, title, empty line, servings, categories, "<I>" with the
// ingredient lines and "<P>" with the preparation lines. Every line ends in
// carriage return and line feed.
#ifndef RECIPELIB_RECIPE_FORMAT_H_
#define RECIPELIB_RECIPE_FORMAT_H_

#include <cstddef>
#include <string_view>

#include "recipelib/main_flow.h"
#include "recipelib/platform/text_file.h"

namespace recipelib {

// "<S>", 25 hyphens, " Mealwright ", 25 hyphens: 65 characters.
inline constexpr std::string_view RecordStartLine =
    "<S>------------------------- Mealwright -------------------------";
inline constexpr std::string_view IngredientsMarker = "<I>";
inline constexpr std::string_view PreparationMarker = "<P>";

// The pause after every converted recipe, in milliseconds.
inline constexpr int RecipePause = 300;

// Appends one line to RECIPE.TXT (OutputFile): text that holds only the
// kept codes, folded already. A failed write ends the program with the
// one-line report. Inline: every line of every record comes this way.
inline void WriteRecordLine(std::string_view line) { WriteLineChecked(OutputFile, line); }

// The record lines of a converter's record written at once, in the usual
// case: `write` is called with a procedure that appends one line, as
// WriteRecordLine does. When RECIPE.TXT's buffer has room for `most` bytes
// of lines, the procedure puts each line straight into it, and the lines
// join the file's pending ones at the end; otherwise, and for a write
// failure planned by a test, it is WriteRecordLine itself. `most` is at
// least the lines' length with their line ends.
template <typename Write>
inline void WriteRecordLines(std::size_t most, Write write) {
  char* at = platform::RoomForLines(OutputFile, most);
  if (at == nullptr) {
    write(WriteRecordLine);
    return;
  }
  write([&at](std::string_view line) { at = platform::PutLine(at, line); });
  platform::TakePutLines(OutputFile, at);
}

// Appends decoded text (see character_folding.h) to RECIPE.TXT as one line,
// every character folded to its spelling; at most 255 characters.
void WriteDecodedRecordLine(std::string_view decoded);

// Marks that the lines written so far form finished records; the break key
// never leaves RECIPE.TXT with less than that or more.
void EndRecord();

// Forgets the lines written since the last EndRecord: a record whose source
// was cut off is left out of RECIPE.TXT rather than written cut.
void DropUnfinishedRecord();

}  // namespace recipelib

#endif  // RECIPELIB_RECIPE_FORMAT_H_
