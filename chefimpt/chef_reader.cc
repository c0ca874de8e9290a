#include "chefimpt/chef_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "recipelib/byte_blocks.h"
#include "recipelib/character_folding.h"
#include "recipelib/line_filter.h"
#include "recipelib/line_store.h"
#include "recipelib/main_flow.h"
#include "recipelib/measurement_table.h"
#include "recipelib/platform/text_input.h"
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

constexpr char SixteenSpaces[recipelib::BlockSize + 1] = "                ";

// `text` without its first `count` characters; empty when it is shorter.
std::string_view WithoutFirst(std::string_view text, std::size_t count) {
  return text.substr(std::min(count, text.size()));
}

// `text` up to the first occurrence of `label`; all of it without one.
std::string_view UpToLabel(std::string_view text, std::string_view label) {
  return text.substr(0, text.find(label));
}

// The number of spaces that `chars` (the characters of a ChefLine, `length`
// of them) begins with: sixteen characters at a time, then one by one.
std::size_t LeadingSpaces(const char* chars, std::size_t length) {
  std::size_t at = 0;
  for (; at < length && at + recipelib::BlockSize <= ChefLine::Capacity;
       at += recipelib::BlockSize) {
    const unsigned others = ~recipelib::BytesEqualMask(recipelib::LoadBlock(chars + at), ' ') & 0xFFFF;
    // The block may reach past the line: what stands there is not counted.
    if (others != 0) return std::min(length, at + static_cast<std::size_t>(std::countr_zero(others)));
  }
  while (at < length && chars[at] == ' ') ++at;
  return std::min(at, length);
}

// Writes `count` spaces at `chars`, sixteen at a time, the last block
// ending where the count ends. A library fill of a few dozen places is
// done with a string instruction here, which takes as long to start as the
// whole fill of blocks.
void FillWithSpaces(char* chars, std::size_t count) {
  if (count < recipelib::BlockSize) {
    std::memset(chars, ' ', count);
    return;
  }
  const recipelib::ByteBlock spaces = recipelib::LoadBlock(SixteenSpaces);
  for (std::size_t at = 0; at + recipelib::BlockSize < count; at += recipelib::BlockSize) {
    recipelib::StoreBlock(chars + at, spaces);
  }
  recipelib::StoreBlock(chars + count - recipelib::BlockSize, spaces);
}

// Moves the characters of `chars` from `from` up to `length` to its start.
// Sixteen at a time, front to back, where the last block read and the last
// written stay in the line's room: a library move of a dozen characters is
// a call that costs more than the move.
void MoveTextDown(char* chars, std::size_t from, std::size_t length) {
  const std::size_t count = length - from;
  if (length + recipelib::BlockSize > ChefLine::Capacity + 1) {
    std::memmove(chars, chars + from, count);
    return;
  }
  // Each block is read before any write reaches it: the writes stay `from`
  // places behind the reads.
  for (std::size_t at = 0; at < count; at += recipelib::BlockSize) {
    recipelib::StoreBlock(chars + at, recipelib::LoadBlock(chars + from + at));
  }
}

// What CleanLine learns of a line: the length of its text up to its last
// non-space, and whether the text holds an asterisk (which the title's star
// runs begin with) and a colon (which every other label holds).
struct CleanedLine {
  std::size_t TextLength = 0;
  bool Asterisk = false;
  bool Colon = false;
};

// Widens `line` to 100 characters, removes its leading spaces (a line of
// spaces becomes empty) and turns each "~" into the degree sign, in one
// go: the widening only adds spaces at the end, so what is left is the
// line's own text from its first non-space on, followed by the spaces that
// make up the 100. The same look at sixteen characters at a time that
// finds the tildes tells the asterisks and colons.
CleanedLine CleanLine(ChefLine& line) {
  char* chars = line.Data();
  const std::size_t length = line.Length();
  const std::size_t leading = LeadingSpaces(chars, length);
  if (leading == length) {
    line.Clear();
    return {};
  }
  std::size_t text_length = length - leading;
  if (leading != 0) MoveTextDown(chars, leading, length);
  FillWithSpaces(chars + text_length, ChefLine::Capacity - text_length);
  line.SetLength(ChefLine::Capacity - leading);
  unsigned asterisks = 0;
  unsigned colons = 0;
  std::size_t at = 0;
  for (; at < text_length && at + recipelib::BlockSize <= ChefLine::Capacity;
       at += recipelib::BlockSize) {
    const recipelib::ByteBlock block = recipelib::LoadBlock(chars + at);
    // The widened line holds spaces after the text: they match nothing.
    asterisks |= recipelib::BytesEqualMask(block, '*');
    colons |= recipelib::BytesEqualMask(block, ':');
    // Most lines hold no tilde.
    for (unsigned tildes = recipelib::BytesEqualMask(block, '~'); tildes != 0;
         tildes &= tildes - 1) {
      const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(tildes));
      if (place < text_length) chars[place] = DegreeSign;
    }
  }
  for (; at < text_length; ++at) {
    if (chars[at] == '~') chars[at] = DegreeSign;
    asterisks |= chars[at] == '*';
    colons |= chars[at] == ':';
  }
  while (chars[text_length - 1] == ' ') --text_length;
  return {.TextLength = text_length, .Asterisk = asterisks != 0, .Colon = colons != 0};
}

// The labels that end in their only colon, each with the field that a line
// holding it sets.
struct ColonLabel {
  std::string_view Text;
  ChefLine ChefFieldsType::*Field;
};
constexpr std::array<ColonLabel, 7> ColonLabels = {{
    {CategoriesLabel, &ChefFieldsType::Categories},
    {ServingsLabel, &ChefFieldsType::Servings},
    {CaloriesLabel, &ChefFieldsType::Calories},
    {FatGramsLabel, &ChefFieldsType::FatGrams},
    {CholesterolLabel, &ChefFieldsType::Cholesterol},
    {CookTimeLabel, &ChefFieldsType::CookTime},
    {MarksLabel, &ChefFieldsType::Marks},
}};

// The labels of ColonLabels that stand in `text`, bit i for label i. Each
// label holds one colon, at its end, so a label stands in the text exactly
// when it ends at one of the text's colons: the few colons are looked up,
// and only the labels whose last letter and first character fit are
// compared whole.
unsigned LabelsIn(std::string_view text) {
  unsigned found = 0;
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':', colon + 1)) {
    const std::size_t end = colon + 1;
    // Every label ends in a letter and the colon: the letter before this
    // colon rules most of them out.
    if (colon == 0) continue;
    const char before = text[colon - 1];
    for (std::size_t i = 0; i < ColonLabels.size(); ++i) {
      const std::string_view label = ColonLabels[i].Text;
      if (end < label.size() || label[label.size() - 2] != before) continue;
      const std::size_t start = end - label.size();
      if (text[start] == label.front() && text.substr(start, label.size()) == label) {
        found |= 1u << i;
      }
    }
  }
  return found;
}

// The ten tests on one line of the block, in their order, on the line as
// CleanLine left it, with what CleanLine learnt of it. The tests after the
// two headings see the line as replaced, and "<I>" or "<P>" holds no label,
// so a heading line sets no later field; a later line overwrites what an
// earlier one set.
void ExamineLine(ChefLine& line, const CleanedLine& signs) {
  // No label ends in more than one space, so the text of the line and one
  // space after it hold every label that the widened line holds.
  const std::string_view text = line.View().substr(0, signs.TextLength + 1);
  if (signs.Asterisk && ContainsText(text, TitleOpening) && ContainsText(text, TitleClosing)) {
    ChefFields.Title.Assign(text);
  }
  // A heading is a line that begins with its word; the word elsewhere (a
  // sub-heading such as "----BASTING INGREDIENTS----", a direction that
  // says "see DIRECTIONS above") leaves an ordinary line of its section.
  // Most lines begin with another letter: the first one is looked at
  // before the word is compared.
  const char first = text.empty() ? '\0' : text.front();
  if (first == IngredientHeading.front() && text.starts_with(IngredientHeading)) {
    line.Assign(recipelib::IngredientsMarker);
    return;
  }
  if (first == DirectionHeading.front() && text.starts_with(DirectionHeading)) {
    line.Assign(recipelib::PreparationMarker);
    return;
  }
  // Every other label holds a colon: most lines hold none.
  if (!signs.Colon) return;
  const unsigned labels = LabelsIn(text);
  for (std::size_t i = 0; i < ColonLabels.size(); ++i) {
    if ((labels & (1u << i)) != 0) (ChefFields.*ColonLabels[i].Field).Assign(text);
  }
}

// Makes `field` the part `part` of its own text, without the part's leading
// and trailing spaces: one move of the characters that stay.
void KeepTrimmedPart(ChefLine& field, std::string_view part) {
  part = part.substr(0, recipelib::LengthWithoutTrailingSpaces(part));
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  const std::size_t from = static_cast<std::size_t>(part.data() - field.View().data());
  if (from != 0) std::memmove(field.Data(), field.Data() + from, part.size());
  field.SetLength(part.size());
}

// Takes the labels and the parts that do not belong to each field away,
// trims the fields and turns the categories into a colon list.
void CutFields() {
  ChefFieldsType& f = ChefFields;
  // DeleteText ignores position 0, so a missing star run removes nothing.
  DeleteText(f.Title, FindText(f.Title, TitleOpening), TitleOpening.size());
  DeleteText(f.Title, FindText(f.Title, TitleClosing), TitleClosing.size());
  KeepTrimmedPart(f.Title, f.Title.View());
  KeepTrimmedPart(f.Categories, WithoutFirst(f.Categories.View(), CategoriesLabel.size()));
  // After the left part the servings line starts with its label: drop it,
  // its colon and the blank after it.
  const std::string_view servings = WithoutFirst(f.Servings.View(), LeftPartWidth);
  const std::size_t colon = servings.find(':');
  KeepTrimmedPart(f.Servings,
                  WithoutFirst(servings, colon != std::string_view::npos ? colon + 2 : 1));
  KeepTrimmedPart(f.Calories, UpToLabel(f.Calories.View(), ServingsLabel));
  KeepTrimmedPart(f.FatGrams, UpToLabel(f.FatGrams.View(), CookTimeLabel));
  KeepTrimmedPart(f.Cholesterol, UpToLabel(f.Cholesterol.View(), MarksLabel));
  KeepTrimmedPart(f.CookTime, WithoutFirst(f.CookTime.View(), LeftPartWidth));
  KeepTrimmedPart(f.Marks, WithoutFirst(f.Marks.View(), LeftPartWidth));

  MakeColonList(f.Categories);
  if (f.Servings.Empty()) f.Servings = "1";
}

}  // namespace

void MakeColonList(ChefLine& categories) {
  // The text is made in three steps, each what one search and replace
  // repeated until nothing is found would do: a run of k >= 3 spaces
  // becomes k - 2 colons and two spaces; every run of colons becomes one
  // colon; the spaces that follow a colon go. Each step looks only at what
  // the step before it gave so far, so all three run in one walk, in place
  // (no step makes the text longer).
  char* chars = categories.Data();
  const std::size_t length = categories.Length();
  std::size_t kept = 0;
  char merged_last = 0;      // the last character of the second step
  bool after_colon = false;  // the third step is dropping the spaces after a colon
  const auto take = [&](char c) {
    if (c == ':' && merged_last == ':') return;
    merged_last = c;
    if (c == ' ' && after_colon) return;
    after_colon = c == ':';
    chars[kept++] = c;
  };
  for (std::size_t at = 0; at < length;) {
    if (chars[at] != ' ') {
      take(chars[at++]);
      continue;
    }
    std::size_t end = at;
    while (end < length && chars[end] == ' ') ++end;
    const std::size_t run = end - at;
    const std::size_t colons = run >= 3 ? run - 2 : 0;
    for (std::size_t i = 0; i < colons; ++i) take(':');
    for (std::size_t i = colons; i < run; ++i) take(' ');
    at = end;
  }
  categories.SetLength(kept);
  categories.Append(':');
}

void InitChefConverter() {
  Spaces100.Clear();
  for (std::size_t i = 0; i < ChefLine::Capacity; ++i) Spaces100.Append(' ');
  if (RecipeLines.Places.size() < InitialRecipeLines) {
    RecipeLines.Places.resize(InitialRecipeLines, recipelib::NoStoredLine);
    RecipeLines.Widths.resize(InitialRecipeLines);
  }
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

// The most lines read at once by ReadPlainLines, and the marker's
// character that a line must hold to be the marker line, the one the count
// looks for first.
constexpr std::size_t PlainLinesAtOnce = 64;
constexpr char MarkerAnchor = RecipeMarkerText[recipelib::AnchorOf(RecipeMarkerText)];

namespace {

// A line read through FilterLine, before it is kept; the line in hand of
// ExtractChefFields.
ChefLine filtered_line;
ChefLine line_in_hand;

}  // namespace

void ReadChefBlock() {
  using recipelib::SourceFile;
  std::vector<char*>& places = RecipeLines.Places;
  RecipeLines.Count = 0;
  const std::int64_t stand_in_lines = recipelib::StandInLines;
  recipelib::StartRecipeSource();
  recipelib::ForgetLeftOutCharacters();
  recipelib::StartLineStore();
  bool marker_read = false;
  while (!marker_read && !recipelib::platform::AtEnd(SourceFile)) {
    // A recipe longer than the table so far makes it grow: no line is lost
    // and the blocks keep matching the count.
    const auto count = static_cast<std::size_t>(RecipeLines.Count);
    if (count + PlainLinesAtOnce > places.size()) {
      places.resize(count + PlainLinesAtOnce, recipelib::NoStoredLine);
      RecipeLines.Widths.resize(places.size());
    }
    // The usual lines, as many as follow one another in the window; the
    // marker line can only be the last of them, the one that holds the
    // marker's bracket.
    bool marked = false;
    const std::size_t got = recipelib::ReadPlainLines(
        SourceFile, recipelib::RoomInStore(PlainLinesAtOnce * recipelib::PlainLineRoom),
        places.data() + count, PlainLinesAtOnce, MarkerAnchor, marked);
    if (got > 0) {
      RecipeLines.Count += static_cast<int>(got);
      marker_read =
          marked && ContainsText(RecipeLineAt(RecipeLines.Count).View(), RecipeMarkerText);
      continue;
    }
    ++RecipeLines.Count;
    ChefLine& line = filtered_line;
    recipelib::FilterLine(recipelib::ReadLineViewChecked(
                              SourceFile, ChefLine::Capacity * recipelib::LongestSourceCharacter),
                          line, RecipeLines.Count);
    places[count] = recipelib::KeepInStore(line.View());
    marker_read = ContainsText(line, RecipeMarkerText);
  }
  recipelib::ReadRecipeAgainInto<ChefLine::Capacity>([](std::int64_t number, std::string_view text) {
    char*& place = RecipeLines.Places[static_cast<std::size_t>(number - 1)];
    place = recipelib::KeepInStoreAgain(place, text);
  });
  RecipeLines.HoldsStandIns = recipelib::StandInLines != stand_in_lines;
  if (!marker_read) recipelib::UnexpectedEndStop();
}

// Kept out of the program's recipe loop: taken into it, the loop grows past
// what the optimiser lets grow, and the small text procedures this one calls
// for every line (the substrings, comparisons and searches) are called
// instead of taken in, a tenth more instructions for the whole run.
[[gnu::noinline]] void ExtractChefFields() {
  // Emptying the eight fields is enough: a text ends at its length.
  for (ChefLine* field : {&ChefFields.Title, &ChefFields.Categories, &ChefFields.Servings,
                          &ChefFields.Calories, &ChefFields.FatGrams, &ChefFields.Cholesterol,
                          &ChefFields.CookTime, &ChefFields.Marks}) {
    field->Clear();
  }
  // Only the block's own lines are looked at: the rest of the table would be
  // empty lines after the first three steps and could set nothing.
  // Each line is worked on as a line of its own, widened, and keeps its
  // text, which is never longer than the line as read.
  ChefLine& line = line_in_hand;
  for (int number = 1; number <= RecipeLines.Count; ++number) {
    const ChefLineRef kept = RecipeLineAt(number);
    recipelib::CopyShortText(kept.Data(), kept.Length(), line.Data());
    line.SetLength(kept.Length());
    const CleanedLine signs = CleanLine(line);
    ExamineLine(line, signs);
    const std::size_t text = std::min(signs.TextLength, line.Length());
    recipelib::CopyShortText(line.Data(), text, kept.Data());
    kept.SetLength(text);
    RecipeLines.Widths[static_cast<std::size_t>(number - 1)] =
        static_cast<unsigned char>(line.Length());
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
