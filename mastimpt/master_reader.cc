#include "mastimpt/master_reader.h"

#include <algorithm>
#include <array>

#include "recipelib/line_filter.h"
#include "recipelib/main_flow.h"
#include "recipelib/measurement_table.h"
#include "recipelib/platform/text_file.h"
#include "recipelib/text_windows.h"

namespace mastimpt {

UnitCodeTableType UnitCodeTable;
RecipeStartLinesType RecipeStartLines;
MasterLinesType MasterLines;

namespace {

using recipelib::SourceFile;

struct BuiltInUnitCode {
  std::string_view Code;
  std::string_view Name;
};

constexpr std::array<BuiltInUnitCode, 19> BuiltInUnitCodes = {{
    {"bn", "bunch"}, {"cn", "can"},   {"c", "cup"},      {"dr", "drop"},    {"ga", "gallon"},
    {"g", "gram"},   {"lg", "large"}, {"l", "liter"},    {"md", "medium"},  {"pn", "pinch"},
    {"pt", "pint"},  {"pk", "pkg"},   {"qt", "quart"},   {"sm", "small"},   {"ts", "t"},
    {"tb", "tbl"},   {"ct", "carton"}, {"sl", "slice"},  {"ea", "each"},
}};

// The room MasterLines has from the start: more than most recipes need, so
// that the table rarely grows while converting.
constexpr std::size_t InitialMasterLines = 512;

// The number of file lines read since the source stood at its first line.
std::int64_t lines_read = 0;

// Makes sure MasterLines has a line `number`; grows it by doubling.
MasterLine& StoredLine(std::int64_t number) {
  const auto needed = static_cast<std::size_t>(number);
  if (needed > MasterLines.Lines.size()) {
    MasterLines.Lines.resize(std::max(needed, 2 * MasterLines.Lines.size()));
  }
  return MasterLines.At(number);
}

void ReadStoredLine(std::int64_t number) {
  MasterLine& line = StoredLine(number);
  recipelib::ReadLineChecked(SourceFile, line);
  recipelib::FilterLine(line);
}

void SkipLine() {
  recipelib::SkipLineChecked(SourceFile);
  ++lines_read;
}

// The reading of a recipe has run into the end of the file: the rest of the
// file is read as it would be, and the program stops.
[[noreturn]] void ReadToEndAndStop() {
  while (!recipelib::platform::AtEnd(SourceFile)) SkipLine();
  recipelib::UnexpectedEndStop();
}

}  // namespace

void InitMasterConverter() {
  recipelib::NotePadEnabled = false;
  recipelib::ShoppingListEnabled = false;
  recipelib::InitMeasurementTable();
  recipelib::InitTextWindows();
  for (std::size_t k = 1; k <= UnitCodeTable.Size(); ++k) {
    UnitCodeTable.At(k).Code = BuiltInUnitCodes[k - 1].Code;
    UnitCodeTable.At(k).Name = BuiltInUnitCodes[k - 1].Name;
  }
  MasterLines.Lines.assign(InitialMasterLines, MasterLine{});
  RecipeStartLines.Entries.clear();
  lines_read = 0;
}

void LookUpUnitCode(ShortText<6>& unit) {
  // Every code has one or two characters: the empty text and a longer one
  // are none of them.
  if (unit.Empty() || unit.Length() > 2) return;
  for (const UnitCode& entry : UnitCodeTable.Slots) {
    if (unit.Length() == entry.Code.Length() && unit.At(1) == entry.Code.At(1) &&
        (unit.Length() == 1 || unit.At(2) == entry.Code.At(2))) {
      unit = entry.Name;
      return;
    }
  }
}

std::int64_t CountMasterRecipes() {
  RecipeStartLines.Entries.clear();
  std::int64_t line_count = 0;
  std::int64_t recipe_count = 0;
  ShortText<100> line;
  recipelib::RewindChecked(SourceFile);
  while (!recipelib::platform::AtEnd(SourceFile)) {
    ++line_count;
    recipelib::ReadLineChecked(SourceFile, line);
    if (recipelib::ContainsText(line, HeaderText)) {
      ++recipe_count;
      RecipeStartLines.Entries.push_back(line_count + 2);
    }
  }
  recipelib::RewindChecked(SourceFile);
  lines_read = 0;
  RecipeStartLines.Entries.push_back(line_count);
  return recipe_count;
}

std::int64_t ReadMasterRecipe(std::int64_t k) {
  const std::int64_t first = RecipeStartLines.At(k);
  // The line that closes the recipe: the next header line, or the
  // third-last line of the file.
  const std::int64_t closing = RecipeStartLines.At(k + 1) - 2;

  if (lines_read >= first) {
    recipelib::RewindChecked(SourceFile);
    lines_read = 0;
  }
  // The lines before the title line belong to no recipe, or to the ones
  // already read.
  while (lines_read < first - 1 && !recipelib::platform::AtEnd(SourceFile)) SkipLine();
  if (recipelib::platform::AtEnd(SourceFile)) ReadToEndAndStop();
  ReadStoredLine(1);
  ++lines_read;
  if (recipelib::platform::AtEnd(SourceFile)) ReadToEndAndStop();

  // A closing line at or before the title line is never met again: the
  // reading would go on to the end of the file.
  if (closing <= first) ReadToEndAndStop();

  std::int64_t n = 1;
  for (;;) {
    if (lines_read + 1 == closing) {
      SkipLine();
      break;
    }
    ++n;
    ReadStoredLine(n);
    ++lines_read;
    if (recipelib::platform::AtEnd(SourceFile)) break;
  }
  if (recipelib::platform::AtEnd(SourceFile)) recipelib::UnexpectedEndStop();
  return n;
}

}  // namespace mastimpt
