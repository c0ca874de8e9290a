// Fuzz target: the ingredient parser and the column normaliser on up to 50
// lines of any bytes (one line per "\n"). Each line is parsed and laid out
// on its own, then the lines are normalised in the Ingredients window and,
// as a second opinion, through NormaliseIngredientLines, which must agree.
// Each line is also taken apart into an amount, a unit and a text (by its
// first two bytes: the amount's length modulo 8 and the unit's modulo 7),
// and when ReadJoinedIngredientFields reads them straight, its fields must
// be those of the full reading of the joined line; so must the fields of
// each line that ReadIngredientFieldsStraight reads. The line's first
// characters, read as a quantity field, must give what the parser's reading
// of them gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/ingredient_columns.h"
#include "recipelib/ingredient_parser.h"
#include "recipelib/measurement_table.h"
#include "recipelib/text_windows.h"

namespace {

// Whether two readings gave the same fields.
bool SameFields(const recipelib::IngredientFields& a, const recipelib::IngredientFields& b) {
  return a.Front == b.Front && a.QuantityLength == b.QuantityLength && a.Unit == b.Unit &&
         a.UnitLength == b.UnitLength &&
         std::string_view(a.Text, a.TextLength) == std::string_view(b.Text, b.TextLength);
}

void CheckJoinedFields(std::string_view bytes) {
  using namespace recipelib;
  if (bytes.size() < 2) return;
  const std::size_t amount_length = static_cast<unsigned char>(bytes[0]) % 8;
  const std::size_t unit_length = static_cast<unsigned char>(bytes[1]) % 7;
  std::string_view rest = bytes.substr(2);
  const std::string_view amount = rest.substr(0, amount_length);
  rest.remove_prefix(amount.size());
  const std::string_view unit = rest.substr(0, unit_length);
  rest.remove_prefix(unit.size());
  const std::string_view text = rest;
  WindowLine room;
  IngredientFields straight;
  if (!ReadJoinedIngredientFields(amount, unit, text, room, straight)) return;
  const std::string joined = std::string(amount) + "  " + std::string(unit) +
                             std::string(6 - unit.size(), ' ') + "  " + std::string(text);
  if (joined.size() > 79) std::abort();  // a cut line is never read straight
  WindowLine line = std::string_view(joined);
  IngredientFields full;
  ReadIngredientFields(line, full);
  if (!SameFields(straight, full)) std::abort();
}

// When ReadIngredientFieldsStraight reads a line, its fields must be those
// of the full reading of the same line.
void CheckStraightFields(const recipelib::WindowLine& line) {
  using namespace recipelib;
  IngredientFields straight;
  if (!ReadIngredientFieldsStraight(line, straight)) return;
  WindowLine full_line = line;
  IngredientFields full;
  ReadIngredientFields(full_line, full);
  if (!SameFields(straight, full)) std::abort();
}

// ReadQuantityField, which reads the common amounts through a table of
// those read last, against the parser's reading of the same text.
void CheckQuantityField(std::string_view bytes) {
  using namespace recipelib;
  const std::string_view text = bytes.substr(0, bytes.size() > 0 ? 1 + static_cast<unsigned char>(bytes[0]) % 12 : 0);
  IngredientFields read;
  const bool readable = ReadQuantityField(text, read);
  const QuantityReading quantity = ReadQuantityText(text);
  IngredientFields expected = read;
  SetQuantity(expected, quantity.Value, quantity.Exact, text);
  if (readable != quantity.Readable || read.QuantityLength != expected.QuantityLength ||
      read.Front != expected.Front) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recipelib;
  static const bool prepared = [] {
    InitMeasurementTable();
    InitTextWindows();
    return true;
  }();
  (void)prepared;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  PrepareUnitLookup();
  ClearWindow(IngredientsWindow);
  std::size_t number = 0;
  while (!rest.empty() && number < IngredientsWindow.LineCount) {
    const std::size_t end = rest.find('\n');
    const WindowLine line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    FormatIngredientLine(ParseIngredientLine(line));
    CheckJoinedFields(line.View());
    CheckStraightFields(line);
    CheckQuantityField(line.View());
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
