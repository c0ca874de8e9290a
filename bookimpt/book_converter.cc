#include "bookimpt/book_converter.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "recipelib/byte_blocks.h"
#include "recipelib/character_folding.h"
#include "recipelib/exit_codes.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/platform/text_output.h"
#include "recipelib/recipe_format.h"

namespace bookimpt {

using recipelib::ListFile;
using recipelib::SourceFile;
namespace platform = recipelib::platform;

RecipeListType RecipeList;
std::int64_t RecipeLineCount = 0;
std::int64_t MatchedCount = 0;

namespace {

constexpr std::string_view ListHeading = "RECIPE LIST";
constexpr std::string_view NoEntry = "|||||";
constexpr std::string_view RecipeIndent = "     ";  // before each title on screen
constexpr std::string_view OneServing = "1";

const BookEntry EntryPastTheEnd = {NoEntry, NoEntry, NoEntry};

using SourceLine = ShortText<255>;

// `text` without its leading and trailing spaces. The columns of LIST.ECB
// end in long runs of spaces (see LengthWithoutTrailingSpaces).
inline std::string_view TrimmedView(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  text.remove_prefix(first);
  return text.substr(0, recipelib::LengthWithoutTrailingSpaces(text));
}

// Decodes `source`, a line as read, into `line` (one byte per source
// character; the lines are folded as they are written) without its leading
// and trailing spaces, in the encoding its own bytes show. Returns true when
// the line is plain ASCII, which every encoding reads alike.
inline bool DecodeTrimmedLine(std::string_view source, SourceLine& line) {
  // Plain ASCII decodes to itself, so the first 255 bytes of a plain line
  // are trimmed where they stand and only what is left is copied. A line
  // with any other byte in that part is decoded whole and then trimmed.
  const std::string_view trimmed = TrimmedView(source.substr(0, SourceLine::Capacity));
  if (recipelib::CopyPlainText(trimmed.data(), trimmed.size(), line.Data())) {
    line.SetLength(trimmed.size());
    return true;
  }
  recipelib::DecodeLineAlone(source, line);
  recipelib::TrimSpaces(line);
  return false;
}

std::string_view ReadSourceLine(platform::TextFile& file) {
  return recipelib::ReadLineViewChecked(file,
                                        SourceLine::Capacity * recipelib::LongestSourceCharacter);
}

// Reads the next line of `file` into `line` as DecodeTrimmedLine decodes
// it. The callers keep one line for a whole pass over a file, which is read
// into it line after line.
void ReadTrimmedLine(platform::TextFile& file, SourceLine& line) {
  DecodeTrimmedLine(ReadSourceLine(file), line);
}

// Sets `entry` from an entry line of LIST.ECB: the title from columns 1-40,
// the categories from columns 43-58 and 60-75, the second without its first
// ")", each trimmed.
void SetEntryFromLine(const SourceLine& line, BookEntry& entry) {
  entry.Title.Assign(TrimmedView(recipelib::SubText(line, 1, 40)));
  entry.FirstCategory.Assign(TrimmedView(recipelib::SubText(line, 43, 16)));
  const std::string_view second = recipelib::SubText(line, 60, 16);
  const std::size_t bracket = second.find(')');
  if (bracket == std::string_view::npos) {
    entry.SecondCategory.Assign(TrimmedView(second));
    return;
  }
  entry.SecondCategory.Assign(second.substr(0, bracket));
  entry.SecondCategory.Append(second.substr(bracket + 1));
  recipelib::TrimSpaces(entry.SecondCategory);
}

// The line of LIST.ECB in hand while the list is read.
SourceLine list_line;

// Reads the next entry of LIST.ECB into RecipeList.Entry; false at the end
// of the file.
bool ReadNextEntry() {
  while (!platform::AtEnd(ListFile)) {
    SourceLine& line = list_line;
    ReadTrimmedLine(ListFile, line);
    if (line.Empty() || recipelib::ContainsText(line, ListHeading)) continue;
    SetEntryFromLine(line, RecipeList.Entry);
    ++RecipeList.Current;
    return true;
  }
  return false;
}

// ListEntry for the usual call, the entry in hand, without a call.
inline const BookEntry& EntryAt(std::int64_t number) {
  if (number == RecipeList.Current && number >= 1) return RecipeList.Entry;
  return ListEntry(number);
}

[[noreturn]] void ComparisonAbort() {
  recipelib::StartStopMessage();
  platform::WriteLine("");
  platform::WriteLine("");
  platform::WriteLine("An error has been detected comparing the 2 input files");
  platform::WriteLine("");
  platform::WriteLine("Convertion program aborted");
  platform::WriteLine("");
  platform::EndProgram(recipelib::ComparisonAbortCode);
}

void WriteRecordStart(const BookEntry& entry) {
  recipelib::WriteRecordLine("");
  recipelib::WriteRecordLine(recipelib::RecordStartLine);
  recipelib::WriteDecodedRecordLine(entry.Title.View());
  recipelib::WriteRecordLine("");
  recipelib::WriteRecordLine(OneServing);
  ShortText<34> categories;
  if (!entry.FirstCategory.Empty()) {
    categories.Append(entry.FirstCategory.View());
    categories.Append(':');
  }
  if (!entry.SecondCategory.Empty()) {
    categories.Append(entry.SecondCategory.View());
    categories.Append(':');
  }
  recipelib::WriteDecodedRecordLine(categories.View());
}

// The room for the lines of a recipe of RECIPE.ECB not written yet: from the
// first line of the recipe that is not plain ASCII on, its lines wait until
// its last is read, so that they are read in the encoding its bytes decide
// (see recipelib::ReadRecipeAgain). Plain lines before it read alike in
// every encoding and are written as they come. The room is kept from recipe
// to recipe; a recipe longer than MostPendingLines is decided and written in
// parts of that many lines.
std::vector<SourceLine> pending_lines(64);
constexpr std::size_t MostPendingLines = 1024;

// Where the writing of the records stands.
struct WritingState {
  std::int64_t Cursor = 1;  // the number of the next title to look for
  bool IngredientsPending = false;
  bool PreparationPending = false;
  std::size_t PendingCount = 0;  // the lines pending, from pending_lines[0] on
  std::int64_t StandInLines = 0;  // recipelib::StandInLines before them
};

// Writes a line of a recipe's body: an empty one as the marker still due,
// if any.
inline void WriteBodyLine(const SourceLine& line, bool holds_stand_ins, WritingState& state) {
  if (!line.Empty()) {
    if (holds_stand_ins) {
      recipelib::WriteDecodedRecordLine(line.View());
    } else {
      recipelib::WriteRecordLine(line.View());
    }
    if (state.Cursor == 1) recipelib::EndRecord();  // a line before the first record
  } else if (state.IngredientsPending) {
    state.IngredientsPending = false;
    recipelib::WriteRecordLine(recipelib::IngredientsMarker);
  } else if (state.PreparationPending) {
    state.PreparationPending = false;
    recipelib::WriteRecordLine(recipelib::PreparationMarker);
  }
}

// Writes the pending lines, each in the recipe's encoding, and starts again.
void WritePendingLines(WritingState& state) {
  SourceLine* const lines = pending_lines.data();
  if (recipelib::ReadRecipeAgain(lines)) {
    for (std::size_t i = 0; i < recipelib::RecipeSource.Count; ++i) {
      recipelib::TrimSpaces(lines[recipelib::RecipeSource.Lines[i].Number - 1]);
    }
  }
  const bool holds_stand_ins = recipelib::StandInLines != state.StandInLines;
  for (std::size_t i = 0; i < state.PendingCount; ++i) {
    WriteBodyLine(lines[i], holds_stand_ins, state);
  }
  state.PendingCount = 0;
  recipelib::StartRecipeSource();
}

}  // namespace

const BookEntry& ListEntry(std::int64_t number) {
  if (number < 1) return EntryPastTheEnd;
  if (number < RecipeList.Current) ReadBookList();
  while (RecipeList.Current < number && !RecipeList.Ended) {
    if (!ReadNextEntry()) RecipeList.Ended = true;
  }
  return RecipeList.Current == number ? RecipeList.Entry : EntryPastTheEnd;
}

std::int64_t ListCount() {
  if (RecipeList.Count < 0) {
    while (!RecipeList.Ended) {
      if (!ReadNextEntry()) RecipeList.Ended = true;
    }
    RecipeList.Count = RecipeList.Current;
  }
  return RecipeList.Count;
}

void ReadBookList() {
  recipelib::RewindChecked(ListFile);
  RecipeList.Current = 0;
  RecipeList.Ended = false;
  RecipeList.Entry = {};
  RecipeList.Count = -1;
}

void CompareBookFiles() {
  recipelib::RewindChecked(SourceFile);
  RecipeLineCount = 0;
  MatchedCount = 0;
  SourceLine line;
  while (!platform::AtEnd(SourceFile)) {
    ReadTrimmedLine(SourceFile, line);
    ++RecipeLineCount;
    if (line == EntryAt(MatchedCount + 1).Title) ++MatchedCount;
  }
  if (MatchedCount != ListCount()) ComparisonAbort();
}

void WriteBookRecipes() {
  recipelib::RewindChecked(SourceFile);
  ReadBookList();
  WritingState state;
  recipelib::StartRecipeSource();
  // The pending lines' room, taken again whenever it grows.
  SourceLine* lines = pending_lines.data();
  std::size_t room = pending_lines.size();
  for (std::int64_t i = 0; i < RecipeLineCount; ++i) {
    // RECIPE.ECB has become shorter since the comparison (another program
    // cut it): the recipe being copied is cut off and is left out.
    if (platform::AtEnd(SourceFile)) {
      if (state.Cursor == 1) WritePendingLines(state);
      recipelib::DropUnfinishedRecord();
      recipelib::UnexpectedEndStop();
    }
    if (state.PendingCount == room) [[unlikely]] {
      pending_lines.resize(2 * room);
      lines = pending_lines.data();
      room = pending_lines.size();
    }
    // The line is read into the next pending place; a title is compared as
    // its own bytes read, like the titles of LIST.ECB.
    SourceLine& line = lines[state.PendingCount];
    const std::string_view source = ReadSourceLine(SourceFile);
    const bool plain = DecodeTrimmedLine(source, line);
    const BookEntry& expected = EntryAt(state.Cursor);
    if (line == expected.Title) {
      // Everything before this line is finished: the lines before the first
      // title, or the record before this one.
      if (state.PendingCount != 0) WritePendingLines(state);
      recipelib::EndRecord();
      state.IngredientsPending = true;
      state.PreparationPending = true;
      WriteRecordStart(expected);
      platform::Write(RecipeIndent);
      recipelib::ShowDecodedLine(expected.Title.View());
      ++state.Cursor;
      platform::Pause(recipelib::RecipePause);
      continue;
    }
    if (plain && state.PendingCount == 0) {
      WriteBodyLine(line, false, state);
      continue;
    }
    if (state.PendingCount == 0) state.StandInLines = recipelib::StandInLines;
    if (!plain) {
      recipelib::DecodeSourceLine(source, line, static_cast<std::int64_t>(state.PendingCount + 1));
      recipelib::TrimSpaces(line);
    }
    if (++state.PendingCount == MostPendingLines) WritePendingLines(state);
  }
  if (state.PendingCount != 0) WritePendingLines(state);
  recipelib::EndRecord();
}

}  // namespace bookimpt
