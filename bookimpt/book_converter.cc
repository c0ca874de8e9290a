#include "bookimpt/book_converter.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// The next line of `file`, decoded (one byte per source character; the
// lines are folded as they are written), without its leading and trailing
// spaces. Plain ASCII decodes to itself, so a line whose first 255 bytes
// are plain once trimmed is that part of the line where it stands, valid
// until the next read of `file`: most lines are neither copied nor decoded.
// A line with any other byte in that part is decoded whole into `decoded`
// and then trimmed there.
std::string_view ReadTrimmedView(platform::TextFile& file, SourceLine& decoded) {
  const std::string_view source = recipelib::ReadLineViewChecked(
      file, SourceLine::Capacity * recipelib::LongestSourceCharacter);
  const std::string_view trimmed = TrimmedView(source.substr(0, SourceLine::Capacity));
  if (recipelib::IsPlainText(trimmed.data(), trimmed.size())) return trimmed;
  recipelib::DecodeSourceLine(source, decoded);
  recipelib::TrimSpaces(decoded);
  return decoded.View();
}

// The length of the plain line at `begin`, one that holds only the
// characters space to "~" up to `terminator` and is at most 255 long; when
// the line is not such a line, a greater number. Sixteen characters are
// looked at a time (see platform::NextLineInWindow on the blocks that may
// be loaded).
inline std::size_t PlainLineLength(const char* begin, char terminator) {
  for (std::size_t at = 0; at <= SourceLine::Capacity; at += recipelib::BlockSize) {
    const unsigned others = recipelib::UnusualBytesMask(recipelib::LoadBlock(begin + at));
    if (others == 0) continue;
    // The first character that is not plain must be the line end.
    const std::size_t length = at + static_cast<std::size_t>(std::countr_zero(others));
    return begin[length] == terminator ? length : SourceLine::Capacity + 1;
  }
  return SourceLine::Capacity + 1;
}

// ReadTrimmedView on the lines that follow one another in the read window
// of `file`, at most `most` of them, each handed to `take` as it stands,
// untrimmed (a plain line decodes to itself): `take` must not read `file`.
// Stops before a line that is not plain (see PlainLineLength) or does not
// lie whole in the window, which ReadTrimmedView then reads. Returns the
// number of lines read. One loop reads the usual lines of a window, so that
// a line costs little more than the look at its bytes.
template <typename Take>
std::int64_t ReadPlainWindowLines(platform::TextFile& file, std::int64_t most, Take take) {
  if (platform::NextLineInWindow(file) == nullptr) return 0;
  const char* const window = file.Buffer.data();
  const char* const stop = window + file.ControlZAt;
  const char terminator = file.Terminator;
  const bool pairs = terminator == '\r';  // a CR takes the LF after it along
  const char* at = window + file.Position;
  const char* last_end = nullptr;
  std::int64_t read = 0;
  while (read < most && at < stop) {
    const std::size_t length = PlainLineLength(at, terminator);
    // A line end at the end of the window or at its Ctrl-Z is the one put
    // after its bytes: the line goes on in the next window, or ends there.
    if (length > SourceLine::Capacity || at + length >= stop) break;
    take(std::string_view(at, length));
    ++read;
    last_end = at + length;
    at = last_end + 1;
    // The byte after the window is a line end, never a line feed.
    if (pairs && *at == '\n') ++at;
  }
  if (read > 0) platform::PassLineEnd(file, last_end);
  return read;
}

// Makes `text` the first N characters of `part`, copied a block at a time.
template <std::size_t N>
void SetShortText(ShortText<N>& text, std::string_view part) {
  part = part.substr(0, N);
  recipelib::CopyShortText(part.data(), part.size(), text.Data());
  text.SetLength(part.size());
}

// Sets `entry` from an entry line of LIST.ECB: the title from columns 1-40,
// the categories from columns 43-58 and 60-75, the second without its first
// ")", each trimmed.
void SetEntryFromLine(std::string_view line, BookEntry& entry) {
  SetShortText(entry.Title, TrimmedView(recipelib::SubText(line, 1, 40)));
  SetShortText(entry.FirstCategory, TrimmedView(recipelib::SubText(line, 43, 16)));
  const std::string_view second = recipelib::SubText(line, 60, 16);
  const std::size_t bracket = second.find(')');
  if (bracket == std::string_view::npos) {
    SetShortText(entry.SecondCategory, TrimmedView(second));
    return;
  }
  entry.SecondCategory.Assign(second.substr(0, bracket));
  entry.SecondCategory.Append(second.substr(bracket + 1));
  recipelib::TrimSpaces(entry.SecondCategory);
}

// The line of LIST.ECB being decoded while the list is read.
SourceLine list_line;

// Reads the next entry of LIST.ECB into RecipeList.Entry; false at the end
// of the file.
bool ReadNextEntry() {
  while (!platform::AtEnd(ListFile)) {
    const std::string_view line = ReadTrimmedView(ListFile, list_line);
    if (line.empty() || recipelib::ContainsText(line, ListHeading)) continue;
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
  SourceLine decoded;
  const auto compare = [](std::string_view line) {
    ++RecipeLineCount;
    if (line == EntryAt(MatchedCount + 1).Title.View()) ++MatchedCount;
  };
  // A plain line, untrimmed, can equal the title once trimmed only when it
  // is as long at least and its first non-space is the title's first
  // character: most lines are told apart without being trimmed.
  const auto compare_plain = [](std::string_view line) {
    ++RecipeLineCount;
    const std::string_view title = EntryAt(MatchedCount + 1).Title.View();
    if (line.size() < title.size()) return;
    std::size_t first = 0;
    while (first < line.size() && line[first] == ' ') ++first;
    if (!title.empty() && (first == line.size() || line[first] != title.front())) return;
    if (TrimmedView(line) == title) ++MatchedCount;
  };
  while (!platform::AtEnd(SourceFile)) {
    if (ReadPlainWindowLines(SourceFile, std::numeric_limits<std::int64_t>::max(), compare_plain) >
        0) {
      continue;
    }
    compare(ReadTrimmedView(SourceFile, decoded));
  }
  if (MatchedCount != ListCount()) ComparisonAbort();
}

void WriteBookRecipes() {
  recipelib::RewindChecked(SourceFile);
  ReadBookList();
  std::int64_t cursor = 1;
  bool ingredients_pending = false;
  bool preparation_pending = false;
  // What one line of RECIPE.ECB, read and trimmed, makes of the record.
  const auto copy = [&](std::string_view line, bool holds_stand_ins) {
    const BookEntry& expected = EntryAt(cursor);
    if (line == expected.Title.View()) {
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
    } else if (!line.empty()) {
      if (holds_stand_ins) {
        recipelib::WriteDecodedRecordLine(line);
      } else {
        recipelib::WriteRecordLine(line);
      }
      if (cursor == 1) recipelib::EndRecord();  // a line before the first record
    } else if (ingredients_pending) {
      ingredients_pending = false;
      recipelib::WriteRecordLine(recipelib::IngredientsMarker);
    } else if (preparation_pending) {
      preparation_pending = false;
      recipelib::WriteRecordLine(recipelib::PreparationMarker);
    }
  };
  // A plain line holds no stand-in code.
  const auto copy_plain = [&](std::string_view line) { copy(TrimmedView(line), false); };
  SourceLine decoded;
  for (std::int64_t i = 0; i < RecipeLineCount;) {
    // RECIPE.ECB has become shorter since the comparison (another program
    // cut it): the recipe being copied is cut off and is left out.
    if (platform::AtEnd(SourceFile)) {
      recipelib::DropUnfinishedRecord();
      recipelib::UnexpectedEndStop();
    }
    const std::int64_t plain = ReadPlainWindowLines(SourceFile, RecipeLineCount - i, copy_plain);
    if (plain > 0) {
      i += plain;
      continue;
    }
    const std::int64_t stand_in_lines = recipelib::StandInLines;
    const std::string_view line = ReadTrimmedView(SourceFile, decoded);
    copy(line, recipelib::StandInLines != stand_in_lines);
    ++i;
  }
  recipelib::EndRecord();
}

}  // namespace bookimpt
