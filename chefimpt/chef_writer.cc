#include "chefimpt/chef_writer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "recipelib/byte_blocks.h"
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

// True when `text` holds nothing but spaces.
bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// A line of the ingredient section as LayOutIngredientLine takes it.
ChefLine line_to_lay_out;

// The work area of the ingredient section on its way through the
// normaliser, which lays its lines out in groups of the Ingredients
// window's lines, each group on its own: the section goes through it a
// group at a time. Sized for the largest group so far, never shrunk.
std::vector<WindowLine> IngredientSection;

// The most ingredient lines laid out at once when the normaliser lays out
// none (the Ingredients window has no lines).
constexpr std::size_t IngredientLinesAtOnce = 64;

// The text of the direction lines not written yet; one for the whole run,
// emptied for each recipe (a new one would be cleared whole each time).
recipelib::ShortText<255> PendingPreparation;

SectionBounds FindSectionBounds() {
  SectionBounds bounds;
  // Both markers are three characters long, "<" first and ">" last.
  for (int number = 1; number <= RecipeLines.Count; ++number) {
    const ChefLineRef line = RecipeLineAt(number);
    if (line.Length() != 3 || RecipeLines.Widths[static_cast<std::size_t>(number - 1)] != 3 ||
        line.At(1) != '<' || line.At(3) != '>') {
      continue;
    }
    if (line.At(2) == 'I') bounds.LastIngredientsMarker = number;
    if (line.At(2) == 'P') bounds.LastPreparationMarker = number;
  }
  return bounds;
}

// The block's marker line: the reader ends every block with it, so it is the
// last line, also when a heading in it was replaced.
int MarkerLineNumber() { return RecipeLines.Count; }

constexpr char SixteenSpaces[recipelib::BlockSize + 1] = "                ";

}  // namespace

void LayOutIngredientLine(const ChefLine& line, recipelib::WindowLine& window_line) {
  // Sixteen characters at a time: a space that follows a space is dropped,
  // and each run of kept characters is moved as one block (what a block
  // carries past the run is overwritten after it).
  using recipelib::BlockSize;
  const std::size_t length = recipelib::LengthWithoutTrailingSpaces(line.View());
  const recipelib::ByteBlock spaces_block = recipelib::LoadBlock(SixteenSpaces);
  // Room for a whole block read from any place of the line, and for a
  // whole block written at any place of the window line; the copies are
  // made of whole blocks.
  char source[ChefLine::Capacity + 2 * BlockSize];
  recipelib::CopyShortText(line.View().data(), ChefLine::Capacity, source);
  recipelib::StoreBlock(source + ChefLine::Capacity, spaces_block);
  recipelib::StoreBlock(source + ChefLine::Capacity + BlockSize, spaces_block);
  // Spaces first: the runs are written over them, and the one block that
  // the last run carries past its end is overwritten with spaces again.
  constexpr std::size_t OutBlocks = (WindowLine::Capacity + 2 * BlockSize) / BlockSize;
  char out[OutBlocks * BlockSize];
  for (std::size_t i = 0; i < OutBlocks; ++i) recipelib::StoreBlock(out + i * BlockSize, spaces_block);
  std::size_t kept = 0;
  unsigned after_space = 0;  // 1 when the character before the block is a space
  for (std::size_t at = 0; at < length && kept < WindowLine::Capacity; at += BlockSize) {
    const recipelib::ByteBlock block = recipelib::LoadBlock(source + at);
    const unsigned in_text = at + BlockSize <= length ? 0xFFFFu : (1u << (length - at)) - 1;
    const unsigned spaces = recipelib::BytesEqualMask(block, ' ') & in_text;
    unsigned keep = in_text & ~(spaces & ((spaces << 1) | after_space));
    after_space = (spaces >> (BlockSize - 1)) & 1;
    if (keep == 0xFFFF) {
      recipelib::StoreBlock(out + kept, block);
      kept += BlockSize;
      continue;
    }
    // A block can hold several runs: the line is full once 79 characters
    // are kept, and no run may start past that (its whole-block copy would
    // reach past the end of `out`).
    while (keep != 0 && kept < WindowLine::Capacity) {
      const unsigned start = static_cast<unsigned>(std::countr_zero(keep));
      const unsigned run = static_cast<unsigned>(std::countr_one(keep >> start));
      recipelib::StoreBlock(out + kept, recipelib::LoadBlock(source + at + start));
      kept += run;
      keep &= ~(((1u << run) - 1) << start);
    }
  }
  recipelib::StoreBlock(out + std::min(kept, WindowLine::Capacity), spaces_block);
  recipelib::CopyShortText(out, WindowLine::Capacity, window_line.Data());
  window_line.SetLength(WindowLine::Capacity);
}

namespace {

// `text` filled up with spaces and cut to exactly 47 characters, written
// at `at`: the spaces first, in whole blocks, then the text over them.
// Only writes: a note made in a work area and copied from there would be
// read back across the writes just made.
void PutNoteLine(std::string_view text, char* at) {
  using recipelib::BlockSize;
  static_assert(PreparationWidth >= 2 * BlockSize && PreparationWidth <= 3 * BlockSize);
  const std::size_t length = std::min(text.size(), PreparationWidth);
  if (length < PreparationWidth) {
    const recipelib::ByteBlock spaces_block = recipelib::LoadBlock(SixteenSpaces);
    recipelib::StoreBlock(at, spaces_block);
    recipelib::StoreBlock(at + BlockSize, spaces_block);
    recipelib::StoreBlock(at + PreparationWidth - BlockSize, spaces_block);
  }
  recipelib::CopyShortText(text.data(), length, at);
}

// The five note lines, each `field` filled up with spaces and cut to
// exactly 47 characters.
void WriteNoteLines(std::initializer_list<const ChefLine*> fields) {
  if (RecipeLines.HoldsStandIns) {
    for (const ChefLine* field : fields) {
      ChefLine note = *field;
      recipelib::FoldText(note);
      recipelib::PadText(note, Spaces100.View(), PreparationWidth);
      WriteRecordLine(note.View());
    }
    return;
  }
  recipelib::WriteRecordLines(fields.size() * (PreparationWidth + 2), [&](auto& put) {
    for (const ChefLine* field : fields) {
      put(PreparationWidth, [&](char* at) { PutNoteLine(field->View(), at); });
    }
  });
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

// The folded text of a line of the block, whole: a spelling longer than
// its character pushes none of the line's text out. One for the run.
struct FoldedLineType {
  char Chars[ChefLine::Capacity * recipelib::LongestSpelling];
  std::size_t Length = 0;
};
FoldedLineType FoldedLine;

// FoldedLine set to `line` folded; returns its text.
std::string_view FoldWhole(std::string_view line) {
  FoldedLine.Length = recipelib::FoldDecodedText(line, FoldedLine.Chars,
                                                 sizeof FoldedLine.Chars);
  return {FoldedLine.Chars, FoldedLine.Length};
}

// LayOutIngredientLine for a line that holds stand-ins: it is folded whole
// first, and laid out from its whole spelling. False, and nothing done, for
// a line without stand-ins. Seldom needed, so plain.
bool LayOutFoldedLine(std::string_view line, WindowLine& window_line) {
  if (!recipelib::NeedsFolding(line)) return false;
  const std::string_view folded = FoldWhole(line);
  const std::size_t length = recipelib::LengthWithoutTrailingSpaces(folded);
  window_line.Clear();
  for (std::size_t at = 0; at < length && window_line.Length() < WindowLine::Capacity; ++at) {
    if (folded[at] == ' ' && at > 0 && folded[at - 1] == ' ') continue;
    window_line.Append(folded[at]);
  }
  recipelib::PadText(window_line, Spaces100.View(), WindowLine::Capacity);
  return true;
}

// WriteChefIngredients with the section bounds of the block found already.
void WriteIngredientSection(const SectionBounds& bounds) {
  // No "<I>" line: no ingredient section. No "<P>" line: the section runs to
  // the marker line.
  const int first =
      bounds.LastIngredientsMarker == 0 ? RecipeLines.Count + 1 : bounds.LastIngredientsMarker + 1;
  const int last =
      bounds.LastPreparationMarker == 0 ? MarkerLineNumber() - 1 : bounds.LastPreparationMarker - 1;
  const int count = last >= first ? last - first + 1 : 0;
  if (count == 0) return;

  const std::size_t size = static_cast<std::size_t>(count);
  const std::size_t group_size = recipelib::IngredientsWindow.LineCount != 0
                                     ? recipelib::IngredientsWindow.LineCount
                                     : IngredientLinesAtOnce;
  if (IngredientSection.size() < std::min(size, group_size)) {
    IngredientSection.resize(std::min(size, group_size));
  }
  for (std::size_t from = 0; from < size; from += group_size) {
    const std::size_t in_group = std::min(group_size, size - from);
    for (std::size_t i = 0; i < in_group; ++i) {
      const std::string_view text = RecipeLineAt(first + static_cast<int>(from + i)).View();
      if (!RecipeLines.HoldsStandIns || !LayOutFoldedLine(text, IngredientSection[i])) {
        ChefLine& line = line_to_lay_out;
        recipelib::CopyShortText(text.data(), text.size(), line.Data());
        line.SetLength(text.size());
        LayOutIngredientLine(line, IngredientSection[i]);
      }
    }
    recipelib::NormaliseIngredientLines(std::span<WindowLine>(IngredientSection.data(), in_group));
    for (std::size_t i = 0; i < in_group; ++i) WriteRecordLine(IngredientSection[i].View());
  }
}

// WriteChefPreparation with the section bounds of the block found already.
void WritePreparationSection(const SectionBounds& bounds) {
  if (bounds.LastPreparationMarker == 0) return;
  int first = bounds.LastPreparationMarker + 1;
  int last = MarkerLineNumber() - 1;
  // At most one blank line is skipped at each end.
  if (first <= last && IsBlankText(RecipeLineAt(first).View())) ++first;
  if (first <= last && IsBlankText(RecipeLineAt(last).View())) --last;

  // The lines are cut at 47 characters of their written text, so a line
  // that holds stand-ins is folded whole first.
  const bool folding = RecipeLines.HoldsStandIns;
  recipelib::ShortText<255>& pending = PendingPreparation;
  pending.Clear();
  for (int number = first; number <= last; ++number) {
    std::string_view text = RecipeLineAt(number).View();
    if (folding && recipelib::NeedsFolding(text)) text = FoldWhole(text);
    if (text.find_first_not_of(' ') == std::string_view::npos) {
      if (!pending.Empty()) WriteRecordLine(pending.View());
      pending.Clear();
      WriteRecordLine("");
      continue;
    }
    // Only the remainder of a cut can be pending here, and it is shorter
    // than 47 characters, so the joined text of a line as read always fits;
    // a folded line may be joined in parts, each cut as it comes.
    if (!pending.Empty()) pending.Append(' ');
    // The line's text only, without the spaces that widened it: the joined
    // text then ends in a character other than a space.
    text = text.substr(0, recipelib::LengthWithoutTrailingSpaces(text));
    for (;;) {
      const std::size_t room = pending.Capacity - pending.Length();
      pending.Append(text.substr(0, room));
      const bool more = text.size() > room;
      if (!more && pending.Length() < PreparationWidth) {
        WriteRecordLine(pending.View());
        pending.Clear();
        break;
      }
      WriteCutLines(pending);
      if (!more) break;
      text.remove_prefix(room);
    }
  }
  if (!pending.Empty()) WriteRecordLine(pending.View());
}

}  // namespace

bool IsBlankLine(const ChefLine& line) { return IsBlankText(line.View()); }

void WriteChefIngredients() { WriteIngredientSection(FindSectionBounds()); }

void WriteChefPreparation() { WritePreparationSection(FindSectionBounds()); }

// Kept out of the program's recipe loop, as ExtractChefFields is, so that
// the small procedures of its lines stay taken in.
[[gnu::noinline]] void WriteChefRecipe() {
  const ChefFieldsType& f = ChefFields;
  recipelib::ShowDecodedLine(f.Title.View());
  WriteRecordLine(recipelib::RecordStartLine);
  // The fields as decoded: folded as they are written.
  recipelib::WriteDecodedRecordLine(f.Title.View());
  WriteRecordLine("");
  recipelib::WriteDecodedRecordLine(f.Servings.View());
  recipelib::WriteDecodedRecordLine(f.Categories.View());
  // Writing the ingredient lines changes no marker line: the bounds hold
  // for both sections.
  const SectionBounds bounds = FindSectionBounds();
  WriteRecordLine(recipelib::IngredientsMarker);
  WriteIngredientSection(bounds);
  WriteRecordLine(recipelib::PreparationMarker);
  WriteNoteLines({&f.Calories, &f.FatGrams, &f.Cholesterol, &f.CookTime, &f.Marks});
  WriteRecordLine("");
  WritePreparationSection(bounds);
  recipelib::EndRecord();
  recipelib::platform::Pause(recipelib::RecipePause);
}

}  // namespace chefimpt
