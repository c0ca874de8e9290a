// The ingredient line parser: splits a free-form ingredient line such as
// "1 1/2 cups flour" into its quantity, its measurement unit and the rest.
#ifndef RECIPELIB_INGREDIENT_PARSER_H_
#define RECIPELIB_INGREDIENT_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "recipelib/short_text.h"

namespace recipelib {

struct ParsedIngredient {
  double Quantity = 0;  // never negative; 0 means no usable quantity
  ShortText<8> Unit;    // empty when no unit was recognised
  ShortText<79> Text;   // always 79 characters, padded with blanks
};

enum class QuantityClass : char {  // with their code characters
  FractionQuantity = '*',
  DecimalQuantity = ')',
  WholeQuantity = '+',
  NoQuantity = ',',
};

// A quantity above this is rejected; the limit itself is accepted.
inline constexpr double QuantityLimit = 999999;

// How a quantity text is to be read, judged on its first 79 characters: a
// fraction when it holds "/", else a decimal when it holds ".", else a whole
// number when it is not empty.
QuantityClass ClassifyQuantity(std::string_view text);

// The value of a mixed fraction such as "2 3/4" or "3/4", with whether it
// has one. The whole part before the first blank counts 0 when it is empty
// or unreadable. An unreadable or missing denominator counts 999, which
// makes the fraction tiny ("1/2/3" is 1/999). A fraction without a value is
// one whose numerator is empty or unreadable ("/2", "1/2 3") or whose
// denominator is 0 ("1/0", "2 3/0"): its Value is 0.
// A quantity exactly as its line wrote it, as a ratio of whole numbers:
// "4.075" is 4075/1000, "1 1/3" is 4/3. A Denominator of 0 means that the
// exact value is not known and the floating-point quantity stands alone.
struct ExactQuantity {
  std::int64_t Numerator = 0;
  std::int64_t Denominator = 0;
};

struct FractionReading {
  double Value = 0;
  bool HasValue = false;
  ExactQuantity Exact;  // the value as a ratio, when it has one
};
FractionReading ReadFraction(std::string_view text);

// ReadFraction(text).Value: the value of the mixed fraction, or 0 when it
// has none.
double ParseFraction(std::string_view text);

// Splits `line` into quantity, unit and text. Reads MeasurementTable and
// BlankLine, so InitMeasurementTable and InitTextWindows must have run.
// Runs of blanks become one blank and leading blanks go first. The quantity
// is read from the first 12 characters made of digits, ".", "/" and blanks;
// an unreadable quantity, a fraction without a value or a quantity above
// QuantityLimit gives Quantity 0 and stays in the text as it stood. The unit
// is the first word when it is a table name or a table name with "s" (cut to
// 8 characters), exactly, with case; a full stop right behind it is dropped
// with it ("tsp." gives "tsp"). Reports nothing.
ParsedIngredient ParseIngredientLine(const ShortText<79>& line);

// What ParseIngredientLine reads from a line, kept the way the normaliser
// lays lines out from it, without a padded copy of the text: the line with
// its runs of blanks collapsed and its leading and trailing blanks gone, and
// where in it the ingredient text begins. ParseIngredientLine's Text is
// IngredientText(reading) padded with blanks to 79 characters.
struct IngredientReading {
  double Quantity = 0;     // as ParsedIngredient's
  ExactQuantity Exact;     // Quantity as the line wrote it, when above 0
  ShortText<8> Unit;       // as ParsedIngredient's
  ShortText<79> Line;      // collapsed, not padded
  std::size_t TextStart = 0;  // the text begins at Line's character TextStart + 1
  // The quantity as the line wrote it: Line's first QuantityLength
  // characters (0 when the line has no accepted quantity).
  std::size_t QuantityLength = 0;
};

// The ingredient text of `reading` without its padding blanks.
std::string_view IngredientText(const IngredientReading& reading);

// Builds the lookup of unit names that ReadIngredientLine uses, from
// MeasurementTable, unless it was built from the table as it stands. Call
// it before a run of ReadIngredientLine calls, after any change to the
// table.
void PrepareUnitLookup();

// How many times the unit lookup was built: what a word names can only have
// changed when this has.
std::uint64_t UnitLookupBuilds();

// The unit that `word`, the first word of a line, names, as
// ParseIngredientLine recognises it: a table name with "s" (cut to 8
// characters) or else a table name, a full stop behind it dropped; empty
// when it names none. Reads the unit lookup that PrepareUnitLookup built.
ShortText<8> UnitNamedBy(std::string_view word);

// The characters of a text of at most 8 characters as one number, for the
// small tables of texts read last that the parser and the normaliser keep:
// two texts of the same length have the same key only when they are equal.
// (The length is kept beside the key.)
inline std::uint64_t ShortTextKey(std::string_view text) {
  if (text.size() >= 4) {
    // The first four and the last four characters, overlapping when the
    // text is shorter than 8.
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, text.data(), sizeof first);
    std::memcpy(&last, text.data() + text.size() - 4, sizeof last);
    return first | static_cast<std::uint64_t>(last) << 32;
  }
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  }
  return key;
}

// False when `word` names no unit for certain, told from its length and
// first character alone (UnitNamedBy then gives the empty text); true when
// it may. Reads the unit lookup that PrepareUnitLookup built.
bool MayNameUnit(std::string_view word);

// A quantity text read as ParseIngredientLine reads the quantity it
// collects: Readable with its value (0 for an empty or blank text, and for
// ".") when the text reads, false with 0 when it is unreadable, is a fraction
// without a value, is above QuantityLimit, holds a character other than the
// quantity characters or is longer than the 12 characters the parser
// collects.
struct QuantityReading {
  double Value = 0;
  ExactQuantity Exact;  // the value as a ratio, when it has one
  bool Readable = false;
};
QuantityReading ReadQuantityText(std::string_view text);

// ParseIngredientLine into `reading`, which is rewritten whole. Reads the
// unit lookup that PrepareUnitLookup built; InitTextWindows need not have
// run.
void ReadIngredientLine(const ShortText<79>& line, IngredientReading& reading);

}  // namespace recipelib

#endif  // RECIPELIB_INGREDIENT_PARSER_H_
