// Fuzz target: the ingredient parser and the column normaliser on up to 50
// lines of any bytes (one line per "\n"). Each line is parsed and laid out
// on its own, then the lines are normalised in the Ingredients window and,
// as a second opinion, through NormaliseIngredientLines, which must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "recipelib/ingredient_columns.h"
#include "recipelib/ingredient_parser.h"
#include "recipelib/measurement_table.h"
#include "recipelib/text_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recipelib;
  static const bool prepared = [] {
    InitMeasurementTable();
    InitTextWindows();
    return true;
  }();
  (void)prepared;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  ClearWindow(IngredientsWindow);
  std::size_t number = 0;
  while (!rest.empty() && number < IngredientsWindow.LineCount) {
    const std::size_t end = rest.find('\n');
    const WindowLine line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    FormatIngredientLine(ParseIngredientLine(line));
    WindowLineAt(IngredientsWindow, ++number) = line;
  }
  std::vector<WindowLine> copy(IngredientsWindow.Buffer.begin(),
                               IngredientsWindow.Buffer.begin() + static_cast<long>(number));
  NormaliseIngredients(IngredientsWindow);
  NormaliseIngredientLines(copy);
  for (std::size_t k = 0; k < number; ++k) {
    if (!(copy[k] == WindowLineAt(IngredientsWindow, k + 1))) std::abort();
  }
  return 0;
}
