#include "mastimpt/master_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "recipelib/byte_blocks.h"
#include "recipelib/byte_words.h"
#include "recipelib/character_folding.h"
#include "recipelib/line_filter.h"
#include "recipelib/line_store.h"
#include "recipelib/main_flow.h"
#include "recipelib/measurement_table.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/short_text.h"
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

// Keeps `text` (at most MasterLine::Capacity characters) as line `number`,
// for which MasterLines has an entry.
void KeepLine(std::int64_t number, std::string_view text) {
  MasterLines.Places[static_cast<std::size_t>(number - 1)] = recipelib::KeepInStore(text);
}

// Line `number` read again as `text`.
void KeepLineAgain(std::int64_t number, std::string_view text) {
  char*& place = MasterLines.Places[static_cast<std::size_t>(number - 1)];
  place = recipelib::KeepInStoreAgain(place, text);
}

// The most lines read at once by ReadPlainLines, straight into the store.
constexpr std::int64_t PlainLinesAtOnce = 64;

// A line read through FilterLine, before it is kept.
MasterLine filtered_line;

// The entries of UnitCodeTable by the first character of their code, in
// table order: UnitCodeOrder[UnitCodesFrom[c]] to
// UnitCodeOrder[UnitCodesFrom[c + 1] - 1] are the numbers of the entries
// whose code begins with c. Built with the table, so that a lookup compares
// only the few codes that begin with the unit's first character.
std::array<std::uint8_t, 257> UnitCodesFrom{};
std::array<std::uint8_t, UnitCodeTableType::Size()> UnitCodeOrder{};

void IndexUnitCodes() {
  std::array<std::uint8_t, 257> next{};
  for (const UnitCode& entry : UnitCodeTable.Slots) {
    if (!entry.Code.Empty()) ++next[static_cast<unsigned char>(entry.Code.At(1)) + 1];
  }
  for (std::size_t c = 1; c < next.size(); ++c) {
    next[c] = static_cast<std::uint8_t>(next[c] + next[c - 1]);
  }
  UnitCodesFrom = next;
  for (std::size_t k = 1; k <= UnitCodeTable.Size(); ++k) {
    const UnitCode& entry = UnitCodeTable.At(k);
    if (entry.Code.Empty()) continue;
    UnitCodeOrder[next[static_cast<unsigned char>(entry.Code.At(1))]++] = static_cast<std::uint8_t>(k);
  }
}

// Where the reading stands: the file lines read since the source stood at
// its first line, the header lines among them, and the line number of the
// last of those.
std::int64_t lines_read = 0;
std::int64_t headers_read = 0;
std::int64_t last_header_line = 0;

// Grows MasterLines by doubling to at least `needed` lines. Apart from
// MakeRoomForLine, so that the test of every line stays a few instructions.
void GrowMasterLines(std::size_t needed) {
  const std::size_t size = std::max(needed, 2 * MasterLines.Places.size());
  MasterLines.Places.resize(size, recipelib::NoStoredLine);
  MasterLines.Notes.resize(size, NotNoted);
}

// Makes sure MasterLines has an entry for line `number`.
inline void MakeRoomForLine(std::int64_t number) {
  const auto needed = static_cast<std::size_t>(number);
  if (needed > MasterLines.Places.size()) [[unlikely]] GrowMasterLines(needed);
}

// The note of line `number`, which MakeRoomForLine made room for.
inline unsigned char& NoteOf(std::int64_t number) {
  return MasterLines.Notes[static_cast<std::size_t>(number - 1)];
}

// The characters that the reader notes of a usual line (LineNote).
constexpr recipelib::NotedCharacters DashAndTilde = {'-', '~'};
static_assert(HoldsDash == 1 && HoldsTilde == 2, "the notes of ReadPlainLines");

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";


// True when `line` holds nothing but blanks.
bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// False for a line that cannot be a header line, told by its first
// character: most lines, of which the reading asks for every line it
// passes on its way to a recipe.
inline bool MayBeHeaderLine(std::string_view line) {
  if (line.empty()) return false;
  const char first = line.front();
  return first == HeaderMarker.front() || first == HeaderDashes.front() ||
         first == Utf8ByteOrderMark.front();
}

void StartAgain() {
  recipelib::RewindChecked(SourceFile);
  lines_read = 0;
  headers_read = 0;
  last_header_line = 0;
}

// The first characters of a header line that ReadPlainLines reads: a
// byte-order mark is no plain character.
constexpr recipelib::NotedCharacters PlainHeaderStarts = {HeaderMarker.front(), HeaderDashes.front()};

// The one character of HeaderName that has no case, which every header
// line holds: a line without it is no header line.
constexpr char HeaderAnchor = '-';
static_assert(HeaderName.find(HeaderAnchor) != std::string_view::npos);

void NoteHeaderLine() {
  ++headers_read;
  last_header_line = lines_read;
}

// The bytes of the next file line that can hold its first 100 characters,
// as they stand (not filtered), valid until the next read; notes a header
// line, found like CountMasterRecipes finds it in the first 100 bytes.
std::string_view ReadNextLine() {
  const std::string_view line = recipelib::ReadLineViewChecked(
      SourceFile, MasterLine::Capacity * recipelib::LongestSourceCharacter);
  ++lines_read;
  if (IsHeaderLine(line.substr(0, MasterLine::Capacity))) NoteHeaderLine();
  return line;
}

// Reads the next file line as line `number` and notes a header line. The
// usual line, plain text of a few dozen characters, is kept at once as
// FilterLine makes it, which is the line as it stands, with its LineNote,
// and the result is true. Any other line is left NotNoted to the caller,
// which gets its bytes as they stand in `source` (as ReadNextLine gives
// them) and the result false, and keeps it itself.
inline bool ReadNextLine(std::int64_t number, std::string_view& source) {
  MakeRoomForLine(number);
  unsigned char& note = NoteOf(number);
  bool holds_anchor = false;
  if (recipelib::ReadPlainLines(SourceFile, recipelib::RoomInStore(recipelib::PlainLineRoom),
                                &MasterLines.Places[static_cast<std::size_t>(number - 1)], &note,
                                DashAndTilde, 1, HeaderAnchor, PlainHeaderStarts,
                                holds_anchor) == 1) [[likely]] {
    ++lines_read;
    if (holds_anchor && IsHeaderLine(MasterLines.At(number).View())) [[unlikely]] {
      NoteHeaderLine();
    }
    return true;
  }
  note = NotNoted;
  source = ReadNextLine();
  return false;
}

// Reads the next file line through FilterLine and keeps it as line
// `number`; notes a header line.
void ReadFilteredLine(std::int64_t number) {
  std::string_view source;
  if (!ReadNextLine(number, source)) {
    recipelib::FilterLine(source, filtered_line, number);
    KeepLine(number, filtered_line.View());
  }
}

// True when the line read last is a header line.
bool LastReadIsHeader() { return lines_read > 0 && last_header_line == lines_read; }

// The reading of a recipe has run into the end of the file: the rest of the
// file is read as it would be, and the program stops.
[[noreturn]] void ReadToEndAndStop() {
  while (!recipelib::platform::AtEnd(SourceFile)) recipelib::SkipLineChecked(SourceFile);
  recipelib::UnexpectedEndStop();
}

// The lines with which an export ends: empty ones and its trailer lines,
// "MMMMM" or "-----" once trimmed.
bool IsTrailerLine(std::string_view source) {
  MasterLine line;
  recipelib::FilterLine(source, line);
  recipelib::TrimSpaces(line);
  return line.Empty() || line == "MMMMM" || line == "-----";
}

// The bytes of the last recipe's closing line and of the file's last two
// lines, as the source has them (up to 400 bytes each): they are decoded
// only once they are known to belong to the recipe. Their strings keep
// their room from run to run.
std::vector<std::string> end_sources(3);

// After the last recipe's closing line, the third-last line of the file,
// which is MasterLines line n + 1 and end_sources[0]: reads the file's last
// two lines into the lines after it. When the three are not all empty or
// trailer lines, the file was cut off (or made by hand) and the three
// belong to the recipe: returns the recipe's new number of lines.
// Otherwise returns n.
std::int64_t KeepLinesOfCutOffEnd(std::int64_t n) {
  std::int64_t last = n + 1;
  while (!recipelib::platform::AtEnd(SourceFile)) {
    const std::string_view source = ReadNextLine();
    MakeRoomForLine(++last);
    NoteOf(last) = NotNoted;
    // The file ends two lines after the closing line, unless it has grown
    // since it was counted.
    const auto index = static_cast<std::size_t>(last - n - 1);
    if (index >= end_sources.size()) end_sources.resize(index + 1);
    end_sources[index].assign(source);
  }
  bool cut_off = false;
  for (std::int64_t number = n + 1; number <= last; ++number) {
    cut_off = cut_off || !IsTrailerLine(end_sources[static_cast<std::size_t>(number - n - 1)]);
  }
  if (!cut_off) return n;
  for (std::int64_t number = n + 1; number <= last; ++number) {
    recipelib::FilterLine(end_sources[static_cast<std::size_t>(number - n - 1)], filtered_line,
                          number);
    KeepLine(number, filtered_line.View());
  }
  return last;
}

// Brings the reading to the line right after header line `k`.
void ReadUpToHeader(std::int64_t k) {
  if (headers_read == k && lines_read == last_header_line) return;
  if (headers_read >= k) StartAgain();
  while (headers_read < k) {
    if (recipelib::platform::AtEnd(SourceFile)) ReadToEndAndStop();
    ReadNextLine();
  }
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
  IndexUnitCodes();
  MasterLines.Places.assign(InitialMasterLines, recipelib::NoStoredLine);
  MasterLines.Notes.assign(InitialMasterLines, NotNoted);
  recipelib::StartLineStore();
  RecipeStartLines = {};
  lines_read = 0;
  headers_read = 0;
  last_header_line = 0;
}

void LookUpUnitCode(ShortText<6>& unit) {
  // Every code has one or two characters: the empty text and a longer one
  // are none of them.
  if (unit.Empty() || unit.Length() > 2) return;
  const auto first = static_cast<unsigned char>(unit.At(1));
  for (std::size_t i = UnitCodesFrom[first]; i < UnitCodesFrom[first + 1]; ++i) {
    const UnitCode& entry = UnitCodeTable.At(UnitCodeOrder[i]);
    if (unit.Length() == entry.Code.Length() &&
        (unit.Length() == 1 || unit.At(2) == entry.Code.At(2))) {
      unit = entry.Name;
      return;
    }
  }
}

namespace {

// True when the HeaderName.size() characters at `chars`, whose dash is
// the one found, are HeaderName, its letters in either case: eight of them
// at a time, each made small by setting the bit that tells the two cases
// of a letter apart. Only a letter's own two cases become that letter so.
bool IsHeaderName(const char* chars) {
  constexpr std::uint64_t Small = recipelib::EveryByte(0x20);
  static_assert(HeaderName.size() > 8 && HeaderName.size() <= 16);
  constexpr std::size_t Rest = HeaderName.size() - 8;
  return (recipelib::LoadWord(chars) | Small) == recipelib::LoadWord(HeaderName.data()) &&
         (recipelib::LoadWord(chars + Rest) | Small) == recipelib::LoadWord(HeaderName.data() + Rest);
}

}  // namespace

bool IsHeaderLine(std::string_view line) {
  if (!MayBeHeaderLine(line)) return false;
  // A UTF-8 export may open with a byte-order mark, which the line's
  // decoding skips.
  if (line.starts_with(Utf8ByteOrderMark)) line.remove_prefix(Utf8ByteOrderMark.size());
  if (!line.starts_with(HeaderMarker) && !line.starts_with(HeaderDashes)) return false;
  // The name is found by its dash followed by "m" or "M", sixteen places at
  // a time, each block overlapping the one before by one place so that no
  // pair falls between two blocks: "meal" before the dash and "master" from
  // it on, in either case.
  constexpr std::size_t Before = 4;
  static_assert(HeaderName[Before] == HeaderAnchor);
  line = line.substr(0, MasterLine::Capacity);
  const std::size_t size = line.size();
  using recipelib::BlockSize;
  for (std::size_t from = 0; from + 1 < size; from += BlockSize - 1) {
    const std::size_t in_block = std::min(BlockSize, size - from);
    const recipelib::ByteBlock block = in_block == BlockSize
                                           ? recipelib::LoadBlock(line.data() + from)
                                           : recipelib::LoadShortBlock(line.data() + from, in_block, ' ');
    const unsigned dashes = recipelib::BytesEqualMask(block, HeaderAnchor);
    if (dashes == 0) continue;
    const unsigned ems = recipelib::BytesEqualMask(block, 'm') | recipelib::BytesEqualMask(block, 'M');
    for (unsigned found = dashes & (ems >> 1); found != 0; found &= found - 1) {
      const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(found));
      if (at < Before || at + HeaderName.size() - Before > size) continue;
      if (IsHeaderName(line.data() + at - Before)) return true;
    }
  }
  return false;
}

std::int64_t CountMasterRecipes() {
  recipelib::RewindChecked(SourceFile);
  // Only the lines that hold the dash of the name are looked at.
  const recipelib::platform::LineCount count = recipelib::CountLinesChecked(
      SourceFile, std::string_view(&HeaderAnchor, 1), MasterLine::Capacity, IsHeaderLine);
  StartAgain();
  RecipeStartLines = {.RecipeCount = count.Holding, .FileLineCount = count.Lines};
  return count.Holding;
}

void UseRecipeStartLines(const RecipeStartLinesType& counted) {
  StartAgain();
  RecipeStartLines = counted;
}

std::int64_t ReadMasterRecipe(std::int64_t k) {
  const std::int64_t stand_in_lines = recipelib::StandInLines;
  recipelib::StartRecipeSource();
  recipelib::ForgetLeftOutCharacters();
  recipelib::StartLineStore();
  ReadUpToHeader(k);
  const bool last_recipe = k == RecipeStartLines.RecipeCount;

  // The line after the header belongs to no recipe when it is empty or
  // blank; then the one after it is the title line, otherwise that line
  // itself (other producers write the title right after the header). A
  // header as either line closes the recipe before its closing line can be
  // looked for, so the reading would go on to the end of the file.
  if (recipelib::platform::AtEnd(SourceFile)) ReadToEndAndStop();
  ReadFilteredLine(1);
  bool closed_too_early = LastReadIsHeader();
  if (IsBlankLine(MasterLines.At(1).View())) {
    if (recipelib::platform::AtEnd(SourceFile)) ReadToEndAndStop();
    ReadFilteredLine(1);
    closed_too_early |= LastReadIsHeader();
  }
  if (recipelib::platform::AtEnd(SourceFile)) ReadToEndAndStop();
  // The last recipe closes at the file's third-last line; one at or before
  // the title line is never met.
  const std::int64_t closing_line = RecipeStartLines.FileLineCount - 2;
  if (closed_too_early || (last_recipe && closing_line <= lines_read)) ReadToEndAndStop();

  // The closing line (the next header line, or the third-last line) is read
  // into the line after the recipe's last, and is not part of it.
  std::int64_t n = 1;
  for (;;) {
    // The usual lines, as many as follow one another in the window, before
    // the closing line of the last recipe; a header line can only be the
    // last of them, the one that holds a dash and begins as a header line
    // does.
    const std::int64_t most = last_recipe ? std::min(closing_line - 1 - lines_read, PlainLinesAtOnce)
                                          : PlainLinesAtOnce;
    if (most > 0) {
      MakeRoomForLine(n + most);
      bool marked = false;
      const auto got = static_cast<std::int64_t>(recipelib::ReadPlainLines(
          SourceFile, recipelib::RoomInStore(static_cast<std::size_t>(most) * recipelib::PlainLineRoom),
          &MasterLines.Places[static_cast<std::size_t>(n)], &NoteOf(n + 1), DashAndTilde,
          static_cast<std::size_t>(most), HeaderAnchor, PlainHeaderStarts, marked));
      lines_read += got;
      if (marked && IsHeaderLine(MasterLines.At(n + got).View())) {
        NoteHeaderLine();
        if (!last_recipe) {
          n += got - 1;
          break;
        }
      }
      n += got;
      if (got > 0) {
        if (recipelib::platform::AtEnd(SourceFile)) break;
        continue;
      }
    }
    std::string_view source;
    const bool stored = ReadNextLine(n + 1, source);
    if (last_recipe ? lines_read == closing_line : LastReadIsHeader()) {
      if (last_recipe) end_sources[0].assign(stored ? MasterLines.At(n + 1).View() : source);
      break;
    }
    if (!stored) {
      recipelib::FilterLine(source, filtered_line, n + 1);
      KeepLine(n + 1, filtered_line.View());
    }
    ++n;
    if (recipelib::platform::AtEnd(SourceFile)) break;
  }
  if (recipelib::platform::AtEnd(SourceFile)) recipelib::UnexpectedEndStop();
  if (last_recipe) n = KeepLinesOfCutOffEnd(n);
  recipelib::ReadRecipeAgainInto<MasterLine::Capacity>(KeepLineAgain);
  MasterLines.HoldsStandIns = recipelib::StandInLines != stand_in_lines;
  return n;
}

}  // namespace mastimpt
