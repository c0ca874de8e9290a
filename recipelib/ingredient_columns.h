// The ingredient normaliser's second half: quantities as a whole number and
// a kitchen fraction, lines laid out in quantity, unit and text columns, and
// the blank columns that no line needs squeezed out.
#ifndef RECIPELIB_INGREDIENT_COLUMNS_H_
#define RECIPELIB_INGREDIENT_COLUMNS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recipelib/ingredient_parser.h"
#include "recipelib/short_text.h"
#include "recipelib/text_windows.h"

namespace recipelib {

// The quantity text of `q` (> 0): its whole number and the kitchen fraction
// (1/8 to 7/8) that its fractional part comes nearest, "1 1/2", "3/4", "12";
// a fractional part above 0.937 counts as the next whole number, one of at
// most 0.075 is dropped, so the text can be empty (the normaliser then
// shows the quantity as its line wrote it: SetQuantity). A fractional part equal
// to a threshold of the table falls to the next row. `q` is judged by the
// shortest decimal that reads back as it, so 12.125, 2.96 or 0.0750000001
// land where their digits say. Empty for 0 or less.
ShortText<79> FractionText(double q);

// The same for a quantity whose exact value its line wrote: the fractional
// part is compared with the thresholds in exact arithmetic ("4.075" is
// equal to 0.075 and falls to the next row, "1/3" is one third). Without an
// exact value (Denominator 0) it is FractionText(q).
ShortText<79> FractionText(double q, const ExactQuantity& exact);

// The 79-character line: quantity right-aligned in columns 1 to 10 (blank
// when Quantity is 0; FractionText(Quantity), as the record holds no exact
// value), two blanks, the unit from column 13, the first 57 characters of
// the text from column 23.
ShortText<79> FormatIngredientLine(const ParsedIngredient& p);

// True when column `column` of every line 1 to `n` of `window` holds a blank
// or a control character (code 32 or less) or lies past the line's end.
bool ColumnIsBlank(const TextWindow& window, std::size_t n, std::size_t column);

// Deletes column `column` of lines 1 to `n` of `window` and pads each line
// back to 79 characters with BlankLine.
void RemoveColumn(TextWindow& window, std::size_t n, std::size_t column);

// Rewrites lines 1 to LastUsedLine(window) in place into aligned columns:
// each line is parsed and laid out, then the unit columns 13 to 20 that are
// blank in every line and the blank columns at the front are removed, so the
// quantity and unit columns are as wide as their longest entries. Lines
// after the last used one are not touched; when nothing is left in any
// column the lines become BlankLine. Needs InitMeasurementTable and
// InitTextWindows. Allocates nothing.
void NormaliseIngredients(TextWindow& window);

// Normalises a recipe's ingredient lines of any number in successive groups
// of the IngredientsWindow's LineCount (50) lines, each group laid out on
// its own; the lines are rewritten in place. A list of at most 50 lines is
// laid out exactly as NormaliseIngredients lays out a window filled with it.
// The window's buffer is left as it is. Needs InitMeasurementTable and
// InitTextWindows (before it, nothing is done). Allocates nothing.
void NormaliseIngredientLines(std::span<WindowLine> lines);

// What the column layout takes from one ingredient line: the quantity
// text already right-aligned in columns 1 to 10 with the two blanks after
// it, the unit, and the ingredient text without padding blanks. The text
// lies in characters that outlive the layout: the line's own, or a text of
// the caller's that the layout does not write.
struct IngredientFields {
  // The quantity text's columns 1 to 12, then 12 blanks: the columns that
  // are left after the front squeeze are the 12 from any of its first 13.
  std::array<char, 24> Front;
  std::uint8_t QuantityLength = 0;
  std::array<char, 8> Unit;  // the unit's columns 13 to 20, blanks after it
  std::uint8_t UnitLength = 0;
  std::uint8_t TextLength = 0;
  const char* Text = nullptr;
};

// Fields of a line that holds no quantity, no unit and no text.
void ClearIngredientFields(IngredientFields& fields);

// Sets the quantity of `fields` to `text`, a quantity text as FractionText
// gives it (at most 10 characters).
void SetQuantityText(IngredientFields& fields, std::string_view text);

// Sets the quantity of `fields` to `quantity` as FractionText(quantity,
// exact) gives it, or to none when it is 0 or less. A quantity above 0 for
// which the fraction table gives no text (a whole part of 0 and a
// fractional part of at most 0.075: "1/16", ".05") is shown as `written`,
// the quantity as its line wrote it, trimmed, at most 10 characters.
void SetQuantity(IngredientFields& fields, double quantity, const ExactQuantity& exact,
                 std::string_view written);

// Reads `text` wholly as a quantity by the parser's rules (ReadQuantityText)
// and sets the quantity of `fields` from it (SetQuantity): true when it
// reads, a blank text giving no quantity; false, with no quantity, when it
// does not. Needs nothing set up.
bool ReadQuantityField(std::string_view text, IngredientFields& fields);

// `text` without its leading and trailing blanks.
inline std::string_view TrimmedBlanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// True when two blanks stand side by side somewhere in `text`.
bool HasDoubleBlank(std::string_view text);

// Sets the unit of `fields` to `unit` (at most 8 characters).
void SetUnit(IngredientFields& fields, std::string_view unit);
void SetUnit(IngredientFields& fields, const ShortText<8>& unit);

// Reads `line` as ParseIngredientLine does and gives its fields; the line
// is left holding its collapsed text, which the fields' text points into.
// Needs PrepareUnitLookup.
void ReadIngredientFields(WindowLine& line, IngredientFields& fields);

// The fields of the line made of `amount`, two blanks, `unit` filled with
// blanks to 6 characters, two blanks and `text` (the line that the
// Meal-Master writer rebuilds from a column's fields), read straight from
// the three parts when the line has a common shape: an amount of blanks and
// a whole number or a fraction ("2", "1/2", "1 1/2") or none, a unit of one
// word or of blanks, no quantity character where the amount ends, no two
// blanks side by side inside the text, and at most 79 characters. Then
// it returns true, with the fields that ReadIngredientFields gives for that
// line; the fields' text is part of `text` or, when it is not one piece of
// it, written to `room`, which must lie apart from the three parts. For any
// other line it returns false, and `fields` and `room` are to be taken as
// undefined. Needs PrepareUnitLookup.
bool ReadJoinedIngredientFields(std::string_view amount, std::string_view unit,
                                std::string_view text, WindowLine& room,
                                IngredientFields& fields);

// The unit part of a joined line as ReadJoinedIngredientFields reads it, so
// that a caller can keep the readings of the units it meets often: valid
// while the unit lookup is not built again (UnitLookupBuilds).
struct JoinedUnit {
  ShortText<6> Text;       // the unit as it stands
  bool Readable = false;   // of at most 6 characters, blanks or one word
  bool Blank = false;      // blanks only, or empty
  ShortText<8> Named;      // UnitNamedBy(Text) for one word
};
JoinedUnit ReadJoinedUnit(std::string_view unit);

// ReadJoinedIngredientFields with the unit read by ReadJoinedUnit.
bool ReadJoinedIngredientFields(std::string_view amount, const JoinedUnit& unit,
                                std::string_view text, WindowLine& room,
                                IngredientFields& fields);

// ReadIngredientFields for a line of a common shape, read straight as
// ReadJoinedIngredientFields reads the parts of a joined line, without
// changing the line: its leading quantity characters (at most seven, and
// ending in a blank when a text follows them) as the amount, no unit, and
// the rest as the text, which the fields' text points into. True with the
// fields that ReadIngredientFields gives; false for any other line, which
// is to be read in full. Needs PrepareUnitLookup.
bool ReadIngredientFieldsStraight(const WindowLine& line, IngredientFields& fields);

// Lays out lines whose fields are `fields` (one each) exactly as
// NormaliseIngredients lays out lines that read as those fields: each line
// becomes its quantity, unit and text in columns, without the unit columns
// 13 to 20 and the front columns that are blank in every line. Each line
// is written once, to 79 characters; a field's text may lie in its own
// line.
void LayOutIngredientGroup(std::span<WindowLine> lines, std::span<const IngredientFields> fields);

// The width of a laid-out ingredient line.
inline constexpr std::size_t IngredientLineWidth = 79;

// Which of the unit columns 13 to 20 a group keeps: those that hold a
// character above 32 in some line.
struct KeptUnitColumns {
  std::array<std::uint8_t, 8> Columns{};  // 0 to 7, in order
  std::size_t Count = 0;
  bool Leading = true;  // the kept ones are the first Count of them
};

// How LayOutIngredientGroup lays out the lines of a group, as found from
// the fields of all of them: the unit columns it keeps, and the number of
// front columns it leaves out.
struct IngredientGroupLayout {
  KeptUnitColumns Kept;
  std::size_t Front = 0;
};
IngredientGroupLayout GroupLayoutOf(std::span<const IngredientFields> fields);

// Writes one line of a group laid out as `layout` says, the line whose
// fields are `fields`: the 79 characters that LayOutIngredientGroup makes
// of it, at `out`, or into `line`. The text may lie in those places.
// Fields that hold no quantity, no unit and no text give 79 blanks; such
// lines, left out of the fields a layout is found from, keep no column from
// being removed, so the layout is the same with them or without them.
void WriteLaidOutLine(const IngredientFields& fields, const IngredientGroupLayout& layout,
                      char* out);
void WriteLaidOutLine(const IngredientFields& fields, const IngredientGroupLayout& layout,
                      WindowLine& line);

}  // namespace recipelib

#endif  // RECIPELIB_INGREDIENT_COLUMNS_H_
