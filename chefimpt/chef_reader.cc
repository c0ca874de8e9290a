#include "chefimpt/chef_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "recipelib/byte_blocks.h"
#include "recipelib/character_folding.h"
#include "recipelib/line_filter.h"
#include "recipelib/main_flow.h"
#include "recipelib/measurement_table.h"
#include "recipelib/platform/text_file.h"
#include "recipelib/recipe_format.h"
#include "recipelib/text_windows.h"

namespace chefimpt {

using recipelib::ContainsText;
using recipelib::DeleteText;
using recipelib::FindText;

ChefLine Spaces100;
RecipeLinesType RecipeLines;
ChefFieldsType ChefFields;

namespace {

// The line table's size before any recipe needs more.
constexpr std::size_t InitialRecipeLines = 255;

constexpr std::string_view TitleOpening = "***** ";
constexpr std::string_view TitleClosing = " *****";
constexpr std::string_view IngredientHeading = "INGREDIENTS";
constexpr std::string_view DirectionHeading = "DIRECTIONS";
constexpr std::string_view CategoriesLabel = "Categories:";
constexpr std::string_view ServingsLabel = "Number of Servings:";
constexpr std::string_view CaloriesLabel = "Calories     per serving:";     // five blanks
constexpr std::string_view FatGramsLabel = "Fat grams    per serving:";     // four blanks
constexpr std::string_view CholesterolLabel = "Cholesterol  per serving:";  // two blanks
constexpr std::string_view CookTimeLabel = "Approx. Cook Time:";
constexpr std::string_view MarksLabel = "Marks:";

// The left part of the nutrition lines: the columns before the right-hand label.
constexpr std::size_t LeftPartWidth = 35;

constexpr char DegreeSign = '\xF8';

// Removes everything from the first occurrence of `label` to the end; a text
// without it stays as it is.
void CutFromLabel(ChefLine& field, std::string_view label) {
  const std::size_t at = FindText(field, label);
  if (at != 0) field.Truncate(at - 1);
}

// Each run of three or more spaces becomes one colon, spaces after a colon
// go, and the list ends in a colon; a single space inside a name stays.
void MakeColonList(ChefLine& categories) {
  for (std::size_t at = FindText(categories, "   "); at != 0; at = FindText(categories, "   ")) {
    categories.Set(at, ':');
  }
  for (std::size_t at = FindText(categories, "::"); at != 0; at = FindText(categories, "::")) {
    DeleteText(categories, at, 1);
  }
  for (std::size_t at = FindText(categories, ": "); at != 0; at = FindText(categories, ": ")) {
    DeleteText(categories, at + 1, 1);
  }
  categories.Append(':');
}

// Widens `line` to 100 characters, removes its leading spaces (a line of
// spaces becomes empty) and turns each "~" into the degree sign, in one
// go: the widening only adds spaces at the end, so what is left is the
// line's own text from its first non-space on, followed by the spaces that
// make up the 100. Returns the length of the text up to its last non-space.
std::size_t CleanLine(ChefLine& line) {
  char* chars = line.Data();
  const std::size_t length = line.Length();
  std::size_t leading = 0;
  while (leading < length && chars[leading] == ' ') ++leading;
  if (leading == length) {
    line.Clear();
    return 0;
  }
  std::size_t text_length = length - leading;
  std::memmove(chars, chars + leading, text_length);
  std::memset(chars + text_length, ' ', ChefLine::Capacity - text_length);
  line.SetLength(ChefLine::Capacity - leading);
  // Most lines hold no tilde: a look at sixteen characters at a time finds
  // the few that do (the widened line holds the characters after the text).
  std::size_t at = 0;
  for (; at < text_length && at + recipelib::BlockSize <= ChefLine::Capacity;
       at += recipelib::BlockSize) {
    unsigned tildes = recipelib::BytesEqualMask(recipelib::LoadBlock(chars + at), '~');
    if (at + recipelib::BlockSize > text_length) tildes &= (1u << (text_length - at)) - 1;
    for (; tildes != 0; tildes &= tildes - 1) {
      chars[at + static_cast<std::size_t>(std::countr_zero(tildes))] = DegreeSign;
    }
  }
  for (; at < text_length; ++at) {
    if (chars[at] == '~') chars[at] = DegreeSign;
  }
  while (chars[text_length - 1] == ' ') --text_length;
  return text_length;
}

// Whether the first `length` characters of a line that CleanLine widened
// hold an asterisk (which the title's star runs begin with) and a colon
// (which every other label holds): one look, sixteen characters at a time.
struct LineSigns {
  bool Asterisk = false;
  bool Colon = false;
};

LineSigns SignsOf(const ChefLine& line, std::size_t length) {
  const char* chars = line.View().data();
  unsigned asterisks = 0;
  unsigned colons = 0;
  std::size_t at = 0;
  for (; at < length && at + recipelib::BlockSize <= ChefLine::Capacity;
       at += recipelib::BlockSize) {
    const recipelib::ByteBlock block = recipelib::LoadBlock(chars + at);
    unsigned in_text = 0xFFFF;
    if (at + recipelib::BlockSize > length) in_text = (1u << (length - at)) - 1;
    asterisks |= recipelib::BytesEqualMask(block, '*') & in_text;
    colons |= recipelib::BytesEqualMask(block, ':') & in_text;
  }
  for (; at < length; ++at) {
    asterisks |= chars[at] == '*';
    colons |= chars[at] == ':';
  }
  return {.Asterisk = asterisks != 0, .Colon = colons != 0};
}

// The ten tests on one line of the block, in their order, on the line as
// CleanLine left it with `text_length` characters before its trailing
// spaces. The tests after the two headings see the line as replaced, and
// "<I>" or "<P>" holds no label, so a heading line sets no later field; a
// later line overwrites what an earlier one set.
void ExamineLine(ChefLine& line, std::size_t text_length) {
  // No label ends in more than one space, so the text of the line and one
  // space after it hold every label that the widened line holds.
  const std::string_view text = line.View().substr(0, text_length + 1);
  const LineSigns signs = SignsOf(line, text_length);
  if (signs.Asterisk && ContainsText(text, TitleOpening) && ContainsText(text, TitleClosing)) {
    ChefFields.Title = line;
  }
  // A heading is a line that begins with its word; the word elsewhere (a
  // sub-heading such as "----BASTING INGREDIENTS----", a direction that
  // says "see DIRECTIONS above") leaves an ordinary line of its section.
  if (text.starts_with(IngredientHeading)) {
    line = recipelib::IngredientsMarker;
    return;
  }
  if (text.starts_with(DirectionHeading)) {
    line = recipelib::PreparationMarker;
    return;
  }
  // Every other label holds a colon: most lines hold none.
  if (!signs.Colon) return;
  if (ContainsText(text, CategoriesLabel)) ChefFields.Categories = line;
  if (ContainsText(text, ServingsLabel)) ChefFields.Servings = line;
  if (ContainsText(text, CaloriesLabel)) ChefFields.Calories = line;
  if (ContainsText(text, FatGramsLabel)) ChefFields.FatGrams = line;
  if (ContainsText(text, CholesterolLabel)) ChefFields.Cholesterol = line;
  if (ContainsText(text, CookTimeLabel)) ChefFields.CookTime = line;
  if (ContainsText(text, MarksLabel)) ChefFields.Marks = line;
}

// Takes the labels and the parts that do not belong to each field away,
// trims the fields and turns the categories into a colon list.
void CutFields() {
  ChefFieldsType& f = ChefFields;
  // DeleteText ignores position 0, so a missing star run removes nothing.
  DeleteText(f.Title, FindText(f.Title, TitleOpening), TitleOpening.size());
  DeleteText(f.Title, FindText(f.Title, TitleClosing), TitleClosing.size());
  DeleteText(f.Categories, 1, CategoriesLabel.size());
  DeleteText(f.Servings, 1, LeftPartWidth);
  // What is left starts with the servings label: drop it, its colon and the
  // blank after it.
  const std::size_t colon = FindText(f.Servings, ":");
  DeleteText(f.Servings, 1, colon != 0 ? colon + 1 : 1);
  CutFromLabel(f.Calories, ServingsLabel);
  CutFromLabel(f.FatGrams, CookTimeLabel);
  CutFromLabel(f.Cholesterol, MarksLabel);
  DeleteText(f.CookTime, 1, LeftPartWidth);
  DeleteText(f.Marks, 1, LeftPartWidth);

  recipelib::TrimSpaces(f.Title);
  recipelib::TrimSpaces(f.Categories);
  recipelib::TrimSpaces(f.Servings);
  recipelib::TrimSpaces(f.Calories);
  recipelib::TrimSpaces(f.FatGrams);
  recipelib::TrimSpaces(f.Cholesterol);
  recipelib::TrimSpaces(f.CookTime);
  recipelib::TrimSpaces(f.Marks);

  MakeColonList(f.Categories);
  if (f.Servings.Empty()) f.Servings = "1";
}

}  // namespace

void InitChefConverter() {
  Spaces100.Clear();
  for (std::size_t i = 0; i < ChefLine::Capacity; ++i) Spaces100.Append(' ');
  if (RecipeLines.Lines.size() < InitialRecipeLines) RecipeLines.Lines.resize(InitialRecipeLines);
  RecipeLines.Count = 0;
  recipelib::NotePadEnabled = false;
  recipelib::ShoppingListEnabled = false;
  recipelib::InitMeasurementTable();
  recipelib::InitTextWindows();
}

int CountChefRecipes() {
  using recipelib::SourceFile;
  recipelib::RewindChecked(SourceFile);
  const recipelib::platform::LineCount count =
      recipelib::CountLinesChecked(SourceFile, RecipeMarkerText, ChefLine::Capacity);
  recipelib::RewindChecked(SourceFile);
  return static_cast<int>(count.Holding);
}

void ReadChefBlock() {
  using recipelib::SourceFile;
  std::vector<ChefLine>& lines = RecipeLines.Lines;
  RecipeLines.Count = 0;
  const std::int64_t stand_in_lines = recipelib::StandInLines;
  bool marker_read = false;
  while (!marker_read && !recipelib::platform::AtEnd(SourceFile)) {
    // A recipe longer than the table so far makes it grow: no line is lost
    // and the blocks keep matching the count.
    if (static_cast<std::size_t>(RecipeLines.Count) == lines.size()) lines.emplace_back();
    ++RecipeLines.Count;
    ChefLine& line = RecipeLineAt(RecipeLines.Count);
    recipelib::FilterLine(recipelib::ReadLineViewChecked(
                              SourceFile, ChefLine::Capacity * recipelib::LongestSourceCharacter),
                          line);
    marker_read = ContainsText(line, RecipeMarkerText);
  }
  RecipeLines.HoldsStandIns = recipelib::StandInLines != stand_in_lines;
  if (!marker_read) recipelib::UnexpectedEndStop();
}

void ExtractChefFields() {
  ChefFields = ChefFieldsType{};
  // Only the block's own lines are looked at: the rest of the table would be
  // empty lines after the first three steps and could set nothing.
  for (int number = 1; number <= RecipeLines.Count; ++number) {
    ChefLine& line = RecipeLineAt(number);
    const std::size_t text_length = CleanLine(line);
    ExamineLine(line, text_length);
  }
  CutFields();
}

void CheckChefSourceEnd() {
  using recipelib::SourceFile;
  // Each line is looked at whole: an "x" after 300 spaces is text too.
  while (!recipelib::platform::AtEnd(SourceFile)) {
    if (!recipelib::SkipLineOfSpacesChecked(SourceFile)) recipelib::UnexpectedEndStop();
  }
}

}  // namespace chefimpt
