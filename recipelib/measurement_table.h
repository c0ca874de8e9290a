// The measurement units that the ingredient parser recognises as the first
// word of a line after its quantity: 75 slots, the 60 built-in names first.
#ifndef RECIPELIB_MEASUREMENT_TABLE_H_
#define RECIPELIB_MEASUREMENT_TABLE_H_

#include <cstdint>

#include "recipelib/short_text.h"

namespace recipelib {

struct MeasurementEntry {
  ShortText<8> UnitName;
  std::uint8_t Flag = 0;
};

struct MeasurementTableType {
  NumberedArray<MeasurementEntry, 75> Slots;
  std::uint8_t UsedCount = 0;  // the last slot whose UnitName is not empty
};

extern MeasurementTableType MeasurementTable;

// Fills slots 1 to 60 with the built-in names and their flags and slots 61
// to 75 from the user's unit names (none in the converters), and sets
// UsedCount (60 in the converters). Runs once, before any line is parsed.
void InitMeasurementTable();

}  // namespace recipelib

#endif  // RECIPELIB_MEASUREMENT_TABLE_H_
