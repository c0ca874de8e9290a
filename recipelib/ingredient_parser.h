// The ingredient line parser: splits a free-form ingredient line such as
// "1 1/2 cups flour" into its quantity, its measurement unit and the rest.
#ifndef RECIPELIB_INGREDIENT_PARSER_H_
#define RECIPELIB_INGREDIENT_PARSER_H_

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

QuantityClass ClassifyQuantity(std::string_view text);
double ParseFraction(std::string_view text);

// Splits `line` into quantity, unit and text. Reads MeasurementTable and
// BlankLine, so InitMeasurementTable and InitTextWindows must have run.
ParsedIngredient ParseIngredientLine(const ShortText<79>& line);

}  // namespace recipelib

#endif  // RECIPELIB_INGREDIENT_PARSER_H_
