// The lines of a record of RECIPE.TXT, the Mealwright ASCII format: the
// start line, title, empty line, servings, categories, "<I>" with the
// ingredient lines and "<P>" with the preparation lines. Every line ends in
// carriage return and line feed.
#ifndef RECIPELIB_RECIPE_FORMAT_H_
#define RECIPELIB_RECIPE_FORMAT_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "recipelib/main_flow.h"
#include "recipelib/platform/text_output.h"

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

// Appends lines to RECIPE.TXT one by one, as WriteRecordLine does: a text,
// or a line of `width` characters (at most 255) that `make` writes at the
// place it is given.
struct RecordLineWriter {
  void operator()(std::string_view line) const { WriteRecordLine(line); }
  template <typename Make>
  void operator()(std::size_t width, Make make) const {
    std::array<char, 255> chars;
    make(chars.data());
    WriteRecordLine(std::string_view(chars.data(), width));
  }
};

// The same straight into room that platform::RoomForLines gave.
struct RecordLinePutter {
  char* At;
  void operator()(std::string_view line) { At = platform::PutLine(At, line); }
  template <typename Make>
  void operator()(std::size_t width, Make make) {
    make(At);
    At = platform::PutLineEnd(At + width);
  }
};

// A converter's record lines written at once, in the usual case: `write`
// is called with a procedure that appends one line as RecordLineWriter
// does. When RECIPE.TXT's buffer has room for `most` bytes of lines, that
// is a RecordLinePutter, and the lines join the file's pending ones at the
// end; otherwise, and for a write failure planned by a test, it is a
// RecordLineWriter. `most` is at least the lines' length with their line
// ends.
template <typename Write>
inline void WriteRecordLines(std::size_t most, Write write) {
  char* const room = platform::RoomForLines(OutputFile, most);
  if (room == nullptr) {
    RecordLineWriter writer;
    write(writer);
    return;
  }
  RecordLinePutter put{room};
  write(put);
  platform::TakePutLines(OutputFile, put.At);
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
