#include "bookimpt/book_converter.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// The next line of `file` as DecodeTrimmedLine decodes it, without a copy
// of a plain line: that is the part of the line where it stands, valid until
// the next read of `file`. A line with any other byte in its first 255 is
// decoded into `decoded`.
std::string_view ReadTrimmedView(platform::TextFile& file, SourceLine& decoded) {
  const std::string_view source = ReadSourceLine(file);
  const std::string_view trimmed = TrimmedView(source.substr(0, SourceLine::Capacity));
  if (recipelib::IsPlainText(trimmed.data(), trimmed.size())) return trimmed;
  recipelib::DecodeLineAlone(source, decoded);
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

// The plain lines that follow one another in the read window of `file`, at
// most `most` of them, each handed to `take` as it stands, untrimmed (a
// plain line decodes to itself, in every encoding): `take` must not read
// `file`. Stops before a line that is not plain (see PlainLineLength) or
// does not lie whole in the window, which is then read the general way.
// Returns the number of lines read. One loop reads the usual lines of a
// window, so that a line costs little more than the look at its bytes.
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
inline void WriteBodyLine(std::string_view line, bool holds_stand_ins, WritingState& state) {
  if (!line.empty()) {
    if (holds_stand_ins) {
      recipelib::WriteDecodedRecordLine(line);
    } else {
      recipelib::WriteRecordLine(line);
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
    WriteBodyLine(lines[i].View(), holds_stand_ins, state);
  }
  state.PendingCount = 0;
  recipelib::StartRecipeSource();
}

// A title line in RECIPE.ECB, the one of `expected`: everything before it
// is finished (the lines before the first title, or the record before this
// one), and its record starts.
void StartRecord(const BookEntry& expected, WritingState& state) {
  if (state.PendingCount != 0) WritePendingLines(state);
  recipelib::EndRecord();
  state.IngredientsPending = true;
  state.PreparationPending = true;
  WriteRecordStart(expected);
  platform::Write(RecipeIndent);
  recipelib::ShowDecodedLine(expected.Title.View());
  ++state.Cursor;
  platform::Pause(recipelib::RecipePause);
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
  WritingState state;
  recipelib::StartRecipeSource();
  // The pending lines' room, taken again whenever it grows.
  SourceLine* lines = pending_lines.data();
  std::size_t room = pending_lines.size();
  const auto next_place = [&]() -> SourceLine& {
    if (state.PendingCount == room) [[unlikely]] {
      pending_lines.resize(2 * room);
      lines = pending_lines.data();
      room = pending_lines.size();
    }
    return lines[state.PendingCount];
  };
  // A plain line of a window as it stands does what the general way below
  // does with it, without being copied unless it waits.
  const auto take_plain = [&](std::string_view source) {
    const std::string_view line = TrimmedView(source);
    const BookEntry& expected = EntryAt(state.Cursor);
    if (line == expected.Title.View()) {
      StartRecord(expected, state);
      return;
    }
    if (state.PendingCount == 0) {
      WriteBodyLine(line, false, state);
      return;
    }
    SetShortText(next_place(), line);
    if (++state.PendingCount == MostPendingLines) WritePendingLines(state);
  };
  for (std::int64_t i = 0; i < RecipeLineCount; ++i) {
    // RECIPE.ECB has become shorter since the comparison (another program
    // cut it): the recipe being copied is cut off and is left out.
    if (platform::AtEnd(SourceFile)) {
      if (state.Cursor == 1) WritePendingLines(state);
      recipelib::DropUnfinishedRecord();
      recipelib::UnexpectedEndStop();
    }
    const std::int64_t plain_lines =
        ReadPlainWindowLines(SourceFile, RecipeLineCount - i, take_plain);
    if (plain_lines > 0) {
      i += plain_lines - 1;
      continue;
    }
    // The line is read into the next pending place; a title is compared as
    // its own bytes read, like the titles of LIST.ECB.
    SourceLine& line = next_place();
    const std::string_view source = ReadSourceLine(SourceFile);
    const bool plain = DecodeTrimmedLine(source, line);
    const BookEntry& expected = EntryAt(state.Cursor);
    if (line == expected.Title) {
      StartRecord(expected, state);
      continue;
    }
    if (plain && state.PendingCount == 0) {
      WriteBodyLine(line.View(), false, state);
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
