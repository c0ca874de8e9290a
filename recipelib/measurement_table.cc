#include "recipelib/measurement_table.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace recipelib {

MeasurementTableType MeasurementTable;

namespace {

struct BuiltInUnit {
  std::string_view Name;
  std::uint8_t Flag;
};

// The built-in units in their slot order, 1 to 60. "head " keeps its
// trailing blank; since the first word of a line never holds a blank, it is
// never recognised, and "1 head lettuce" keeps "head" in its text.
constexpr std::array<BuiltInUnit, 60> BuiltInUnits = {{
    {"bag", 0},    {"basket", 0},  {"bunch", 0},    {"can", 0},     {"capful", 0},  {"carton", 0},
    {"cc", 1},     {"clove", 0},   {"cl", 1},       {"cube", 0},    {"cup", 0},     {"dab", 0},
    {"dash", 0},   {"dollop", 0},  {"drop", 0},     {"each", 0},    {"envelop", 0}, {"feet", 0},
    {"gallon", 0}, {"gal", 0},     {"gram", 0},     {"handful", 0}, {"head ", 0},   {"inch", 0},
    {"jar", 0},    {"kg", 1},      {"lb", 0},       {"large", 0},   {"liter", 1},   {"medium", 0},
    {"med", 0},    {"meter", 1},   {"mg", 1},       {"ml", 1},      {"ounce", 0},   {"oz", 0},
    {"packet", 0}, {"peck", 0},    {"per_serv", 0}, {"piece", 0},   {"pinch", 0},   {"pint", 0},
    {"pkg", 0},    {"pound", 0},   {"quart", 0},    {"scoop", 0},   {"small", 0},   {"splash", 0},
    {"square", 0}, {"squeeze", 0}, {"stalk", 0},    {"stick", 0},   {"strip", 0},   {"T", 0},
    {"t", 0},      {"tbl", 0},     {"tsp", 0},      {"whole", 0},   {"x", 1},       {"yard", 0},
}};

// The user's own unit names, which fill slots 61 to 75. The converters keep
// none, so these slots stay empty.
constexpr std::array<std::string_view, 15> UserUnitNames{};

}  // namespace

void InitMeasurementTable() {
  std::size_t slot = 1;
  for (const BuiltInUnit& unit : BuiltInUnits) {
    MeasurementTable.Slots.At(slot).UnitName = unit.Name;
    MeasurementTable.Slots.At(slot).Flag = unit.Flag;
    ++slot;
  }
  for (const std::string_view name : UserUnitNames) {
    MeasurementTable.Slots.At(slot).UnitName = name;
    MeasurementTable.Slots.At(slot).Flag = 0;
    ++slot;
  }
  // Empty slots between named ones do not end the count.
  MeasurementTable.UsedCount = 0;
  for (std::size_t number = 1; number <= MeasurementTable.Slots.Size(); ++number) {
    if (!MeasurementTable.Slots.At(number).UnitName.Empty()) {
      MeasurementTable.UsedCount = static_cast<std::uint8_t>(number);
    }
  }
}

}  // namespace recipelib
