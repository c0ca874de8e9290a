#include "chefimpt/chef_writer.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "recipelib/character_folding.h"
#include "recipelib/ingredient_columns.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/console.h"
#include "recipelib/recipe_format.h"
#include "recipelib/text_windows.h"

namespace chefimpt {

using recipelib::WindowLine;
using recipelib::WriteRecordLine;

namespace {

// Where the sections of the current block lie, as line numbers; 0 where the
// block has no such line.
struct SectionBounds {
  int LastIngredientsMarker = 0;
  int LastPreparationMarker = 0;
};

// The work area of the ingredient section on its way through the
// normaliser: sized for the longest section so far, never shrunk.
std::vector<WindowLine> IngredientSection;

SectionBounds FindSectionBounds() {
  SectionBounds bounds;
  for (int number = 1; number <= RecipeLines.Count; ++number) {
    const ChefLine& line = RecipeLineAt(number);
    if (line == recipelib::IngredientsMarker) bounds.LastIngredientsMarker = number;
    if (line == recipelib::PreparationMarker) bounds.LastPreparationMarker = number;
  }
  return bounds;
}

// The block's marker line: the reader ends every block with it, so it is the
// last line, also when a heading in it was replaced.
int MarkerLineNumber() { return RecipeLines.Count; }

// Removes the trailing spaces and folds every run of spaces into one.
void FoldSpaces(ChefLine& line) {
  recipelib::TrimTrailingSpaces(line);
  char* chars = line.Data();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < line.Length(); ++i) {
    if (chars[i] == ' ' && kept > 0 && chars[kept - 1] == ' ') continue;
    chars[kept++] = chars[i];
  }
  line.SetLength(kept);
}

// `field` filled up with spaces and cut to exactly 47 characters.
void WriteNoteLine(const ChefLine& field) {
  ChefLine note = field;
  if (RecipeLines.HoldsStandIns) recipelib::FoldText(note);
  recipelib::PadText(note, Spaces100.View(), PreparationWidth);
  WriteRecordLine(note.View());
}

// Writes what of `pending` reaches 47 characters, cut after the last space
// among its first 47 characters (after the 47th where there is none), until
// what is left is shorter than 47 characters; that stays pending.
void WriteCutLines(recipelib::ShortText<255>& pending) {
  while (pending.Length() >= PreparationWidth) {
    const std::string_view head = pending.View().substr(0, PreparationWidth);
    const std::size_t space = head.rfind(' ');
    const std::size_t cut = space == std::string_view::npos ? PreparationWidth : space + 1;
    WriteRecordLine(head.substr(0, cut));
    recipelib::DeleteText(pending, 1, cut);
  }
}

// Folds the direction lines first <= last in place, so that the lines are
// cut at 47 characters of their written text; a line that grows keeps its
// first 100 characters.
void FoldPreparationLines(int first, int last) {
  for (int number = first; number <= last; ++number) recipelib::FoldText(RecipeLineAt(number));
}

}  // namespace

bool IsBlankLine(const ChefLine& line) {
  return line.View().find_first_not_of(' ') == std::string_view::npos;
}

void WriteChefIngredients() {
  const SectionBounds bounds = FindSectionBounds();
  // No "<I>" line: no ingredient section. No "<P>" line: the section runs to
  // the marker line.
  const int first =
      bounds.LastIngredientsMarker == 0 ? RecipeLines.Count + 1 : bounds.LastIngredientsMarker + 1;
  const int last =
      bounds.LastPreparationMarker == 0 ? MarkerLineNumber() - 1 : bounds.LastPreparationMarker - 1;
  const int count = last >= first ? last - first + 1 : 0;
  if (count == 0) return;

  const std::size_t size = static_cast<std::size_t>(count);
  if (IngredientSection.size() < size) IngredientSection.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    ChefLine& line = RecipeLineAt(first + static_cast<int>(i));
    if (RecipeLines.HoldsStandIns) recipelib::FoldText(line);
    FoldSpaces(line);
    WindowLine& window_line = IngredientSection[i];
    window_line = line;
    recipelib::PadText(window_line, Spaces100.View(), WindowLine::Capacity);
  }
  recipelib::NormaliseIngredientLines(std::span<WindowLine>(IngredientSection.data(), size));
  for (std::size_t i = 0; i < size; ++i) {
    ChefLine& line = RecipeLineAt(first + static_cast<int>(i));
    line = IngredientSection[i];
    WriteRecordLine(line.View());
  }
}

void WriteChefPreparation() {
  const SectionBounds bounds = FindSectionBounds();
  if (bounds.LastPreparationMarker == 0) return;
  int first = bounds.LastPreparationMarker + 1;
  int last = MarkerLineNumber() - 1;
  // At most one blank line is skipped at each end.
  if (first <= last && IsBlankLine(RecipeLineAt(first))) ++first;
  if (first <= last && IsBlankLine(RecipeLineAt(last))) --last;

  if (RecipeLines.HoldsStandIns) FoldPreparationLines(first, last);
  recipelib::ShortText<255> pending;
  for (int number = first; number <= last; ++number) {
    const ChefLine& line = RecipeLineAt(number);
    if (IsBlankLine(line)) {
      if (!pending.Empty()) WriteRecordLine(pending.View());
      pending.Clear();
      WriteRecordLine("");
      continue;
    }
    // Only the remainder of a cut can be pending here, and it is shorter
    // than 47 characters, so the joined text always fits.
    if (!pending.Empty()) pending.Append(' ');
    pending.Append(line.View());
    recipelib::TrimTrailingSpaces(pending);
    if (pending.Length() < PreparationWidth) {
      WriteRecordLine(pending.View());
      pending.Clear();
    } else {
      WriteCutLines(pending);
    }
  }
  if (!pending.Empty()) WriteRecordLine(pending.View());
}

void WriteChefRecipe() {
  const ChefFieldsType& f = ChefFields;
  recipelib::ShowDecodedLine(f.Title.View());
  WriteRecordLine(recipelib::RecordStartLine);
  // The fields as decoded: folded as they are written.
  recipelib::WriteDecodedRecordLine(f.Title.View());
  WriteRecordLine("");
  recipelib::WriteDecodedRecordLine(f.Servings.View());
  recipelib::WriteDecodedRecordLine(f.Categories.View());
  WriteRecordLine(recipelib::IngredientsMarker);
  WriteChefIngredients();
  WriteRecordLine(recipelib::PreparationMarker);
  WriteNoteLine(f.Calories);
  WriteNoteLine(f.FatGrams);
  WriteNoteLine(f.Cholesterol);
  WriteNoteLine(f.CookTime);
  WriteNoteLine(f.Marks);
  WriteRecordLine("");
  WriteChefPreparation();
  recipelib::EndRecord();
  recipelib::platform::Pause(recipelib::RecipePause);
}

}  // namespace chefimpt
