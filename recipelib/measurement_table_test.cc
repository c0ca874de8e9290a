/*
 * Fills the global MeasurementTable with InitMeasurementTable and compares it with lists kept
 * here. Each test makes that call itself and so does not depend on which test ran before;
 * repeating it is harmless because every slot is overwritten and UsedCount is worked out again.
 */
#include "recipelib/measurement_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "recipelib/testing/test_support.h"

namespace recipelib {
namespace {

TEST(InitMeasurementTable, FillsTheBuiltInUnitsInOrder) {
  InitMeasurementTable();
  // A unit added, renamed or moved in the built-in table has to be changed here as well, and slot
  // numbers used further down may shift.
  constexpr std::array<std::string_view, 60> names = {
      "bag",    "basket", "bunch",    "can",     "capful",  "carton", "cc",    "clove",   "cl",
      "cube",   "cup",    "dab",      "dash",    "dollop",  "drop",   "each",  "envelop", "feet",
      "gallon", "gal",    "gram",     "handful", "head ",   "inch",   "jar",   "kg",      "lb",
      "large",  "liter",  "medium",   "med",     "meter",   "mg",     "ml",    "ounce",   "oz",
      "packet", "peck",   "per_serv", "piece",   "pinch",   "pint",   "pkg",   "pound",   "quart",
      "scoop",  "small",  "splash",   "square",  "squeeze", "stalk",  "stick", "strip",   "T",
      "t",      "tbl",    "tsp",      "whole",   "x",       "yard"};
  constexpr std::array<std::string_view, 8> flagged = {"cc",    "cl", "kg", "liter",
                                                       "meter", "mg", "ml", "x"};
  for (std::size_t slot = 1; slot <= names.size(); ++slot) {
    // Slots count from 1 and this array from 0, so slot 23 is compared with names[22], "head ".
    SCOPED_TRACE(names[slot - 1]);
    const MeasurementEntry& entry = MeasurementTable.Slots.At(slot);
    EXPECT_EQ(entry.UnitName, names[slot - 1]);
    bool is_flagged = false;
    for (const std::string_view name : flagged) is_flagged = is_flagged || name == names[slot - 1];
    EXPECT_EQ(entry.Flag, is_flagged ? 1 : 0);
  }
  for (std::size_t slot = 61; slot <= 75; ++slot) {
    EXPECT_TRUE(MeasurementTable.Slots.At(slot).UnitName.Empty()) << "slot " << slot;
    EXPECT_EQ(MeasurementTable.Slots.At(slot).Flag, 0) << "slot " << slot;
  }
  // UsedCount is the number of the last slot with a name, and slots 61 to 75 are empty.
  EXPECT_EQ(MeasurementTable.UsedCount, 60);
}

TEST(InitMeasurementTable, KeepsTheBlankOfHeadAndAllOfPerServ) {
  InitMeasurementTable();
  EXPECT_EQ(MeasurementTable.Slots.At(23).UnitName, "head ");
  EXPECT_EQ(MeasurementTable.Slots.At(23).UnitName.Length(), 5u);
  // The eight characters of "per_serv" fill UnitName, a ShortText<8>, to its limit.
  EXPECT_EQ(MeasurementTable.Slots.At(39).UnitName.Length(), 8u);
  EXPECT_EQ(MeasurementTable.Slots.At(60).UnitName, "yard");
}

TEST(InitMeasurementTable, NoBuiltInNameIsAnotherWithAPluralS) {
  InitMeasurementTable();
  for (std::size_t a = 1; a <= 60; ++a) {
    const std::string_view name = MeasurementTable.Slots.At(a).UnitName.View();
    // This is stricter than the test's name: "glass" would fail too, even with no "glas" in the
    // table. Calling back() relies on slots 1 to 60 all holding a name.
    EXPECT_NE(name.back(), 's') << name;
  }
}

}  // namespace
}  // namespace recipelib
