#include "bookimpt/book_converter.h"

#include <cstddef>
#include <string_view>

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

// Reads the next line of `file` into `line`, decoded (one byte per source
// character; the lines are folded as they are written), without its leading
// and trailing spaces. The callers keep one line for a whole pass over a
// file, which is read into it line after line.
void ReadTrimmedLine(platform::TextFile& file, SourceLine& line) {
  const std::string_view source = recipelib::ReadLineViewChecked(
      file, SourceLine::Capacity * recipelib::LongestSourceCharacter);
  // Plain ASCII decodes to itself, so the first 255 bytes of a plain line
  // are trimmed where they stand and only what is left is copied. A line
  // with any other byte in that part is decoded whole and then trimmed.
  const std::string_view trimmed = TrimmedView(source.substr(0, SourceLine::Capacity));
  if (recipelib::CopyPlainText(trimmed.data(), trimmed.size(), line.Data())) {
    line.SetLength(trimmed.size());
    return;
  }
  recipelib::DecodeSourceLine(source, line);
  recipelib::TrimSpaces(line);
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
  std::int64_t cursor = 1;
  bool ingredients_pending = false;
  bool preparation_pending = false;
  SourceLine line;
  for (std::int64_t i = 0; i < RecipeLineCount; ++i) {
    // RECIPE.ECB has become shorter since the comparison (another program
    // cut it): the recipe being copied is cut off and is left out.
    if (platform::AtEnd(SourceFile)) {
      recipelib::DropUnfinishedRecord();
      recipelib::UnexpectedEndStop();
    }
    const std::int64_t stand_in_lines = recipelib::StandInLines;
    ReadTrimmedLine(SourceFile, line);
    const bool holds_stand_ins = recipelib::StandInLines != stand_in_lines;
    const BookEntry& expected = EntryAt(cursor);
    if (line == expected.Title) {
      // Everything before this line is finished: the lines before the first
      // title, or the record before this one.
      recipelib::EndRecord();
      ingredients_pending = true;
      preparation_pending = true;
      WriteRecordStart(expected);
      platform::Write(RecipeIndent);
      recipelib::ShowDecodedLine(expected.Title.View());
      ++cursor;
      platform::Pause(recipelib::RecipePause);
    } else if (!line.Empty()) {
      if (holds_stand_ins) {
        recipelib::WriteDecodedRecordLine(line.View());
      } else {
        recipelib::WriteRecordLine(line.View());
      }
      if (cursor == 1) recipelib::EndRecord();  // a line before the first record
    } else if (ingredients_pending) {
      ingredients_pending = false;
      recipelib::WriteRecordLine(recipelib::IngredientsMarker);
    } else if (preparation_pending) {
      preparation_pending = false;
      recipelib::WriteRecordLine(recipelib::PreparationMarker);
    }
  }
  recipelib::EndRecord();
}

}  // namespace bookimpt
