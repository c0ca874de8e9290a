#include "mastimpt/master_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "recipelib/byte_blocks.h"
#include "recipelib/byte_words.h"
#include "recipelib/character_folding.h"
#include "recipelib/ingredient_columns.h"
#include "recipelib/platform/console.h"
#include "recipelib/recipe_format.h"

namespace mastimpt {
namespace {

using recipelib::WindowLine;

constexpr char DegreeSign = '\xF8';
constexpr char Tilde = '~';
constexpr std::string_view DashRule = "------";

// The recipe lines in fixed places, and the first ingredient-block line.
constexpr std::int64_t TitleLine = 1;
constexpr std::int64_t CategoriesLine = 2;
constexpr std::int64_t ServingsLine = 3;
constexpr std::int64_t FirstBlockLine = 5;

// The two ingredient columns of a block line, and the fields of a column.
constexpr std::size_t LeftColumnWidth = 39;
constexpr std::size_t RightColumnStart = 42;
constexpr std::size_t AmountWidth = 7;
constexpr std::size_t UnitStart = 9;
constexpr std::size_t UnitWidth = 2;
constexpr std::size_t TextStart = 12;
constexpr std::size_t NameWidth = 6;

// The category list: at most five fields of at most 16 characters.
constexpr std::size_t CategoryFields = 5;
using CategoryField = ShortText<16>;

// Lines 1 to 3, the title, categories and servings lines, which the writer
// takes apart and rebuilds, longer too: copies of their own, entry 0 for
// line 1.
std::array<MasterLine, ServingsLine> fixed_lines;
MasterLine& FixedLine(std::int64_t number) {
  return fixed_lines[static_cast<std::size_t>(number - 1)];
}

// The ingredient columns of the recipe in hand, two per block line, are
// laid out in groups of the 50 lines of the Ingredients window, each group
// on its own, and are read and written a group at a time. The columns of
// the group in hand, entry 0 for its first: the fields each is read as,
// and a line that holds the column's text where the fields need it. They
// grow with the largest group and never shrink.
std::vector<recipelib::IngredientFields> ingredient_fields;
std::vector<WindowLine> ingredient_lines;
// The layout of the group in hand.
recipelib::IngredientGroupLayout group_layout;

// What a recipe line from 5 on holds, so that the searches for a rule of
// dashes, a degree sign and a tilde are made only on the lines that hold
// the character they look for: the LineNote of the reader, or for a line it
// left NotNoted the marks found by MarksOf, and whether the line is a
// sub-heading. They take the place of the line's note in MasterLines.
constexpr unsigned char IsSubHeading = 8;  // an ingredient group's heading (IsSubHeadingLine)
static_assert((IsSubHeading & (HoldsDash | HoldsTilde | HoldsDegreeSign | NotNoted)) == 0);

// Calls `look_at` with each block of sixteen characters of `line`, the last
// sixteen overlapping the ones before; a line shorter than a block is given
// as one, the places after it filled with blanks, which are none of the
// characters the marks look for.
template <typename LookAt>
void ForEachBlock(std::string_view line, LookAt look_at) {
  const char* chars = line.data();
  const std::size_t length = line.size();
  if (length >= recipelib::BlockSize) {
    for (std::size_t at = 0; at + recipelib::BlockSize < length; at += recipelib::BlockSize) {
      look_at(recipelib::LoadBlock(chars + at));
    }
    look_at(recipelib::LoadBlock(chars + length - recipelib::BlockSize));
  } else {
    look_at(recipelib::LoadShortBlock(chars, length, ' '));
  }
}

// The marks of `line` for a dash, a degree sign and a tilde.
unsigned char MarksOf(std::string_view line) {
  // Most lines hold none of the three: one look at each block tells, and
  // only a line that holds one is looked at again for each.
  unsigned any = 0;
  ForEachBlock(line, [&](recipelib::ByteBlock block) {
    any |= recipelib::BytesEqualAnyMask(block, '-', DegreeSign, Tilde);
  });
  if (any == 0) return 0;
  unsigned dash = 0;
  unsigned degree = 0;
  unsigned tilde = 0;
  ForEachBlock(line, [&](recipelib::ByteBlock block) {
    dash |= recipelib::BytesEqualMask(block, '-');
    degree |= recipelib::BytesEqualMask(block, DegreeSign);
    tilde |= recipelib::BytesEqualMask(block, Tilde);
  });
  return static_cast<unsigned char>((dash != 0 ? HoldsDash : 0) |
                                    (degree != 0 ? HoldsDegreeSign : 0) |
                                    (tilde != 0 ? HoldsTilde : 0));
}

// Where lines 5 on stand and their marks, entry 0 for line 5, for the
// loops over them, which reach them through pointers of their own: the
// characters they change could otherwise be taken to change where the
// tables stand, to be looked up again at every line.
char* const* BlockLines() { return MasterLines.Places.data() + (FirstBlockLine - 1); }
unsigned char* BlockLineMarks() { return MasterLines.Notes.data() + (FirstBlockLine - 1); }

bool HasMark(std::int64_t number, unsigned char mark) {
  return (MasterLines.Notes[static_cast<std::size_t>(number - 1)] & mark) != 0;
}

constexpr bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char ToLower(char c) { return IsCapital(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Deletes everything up to and including the first colon (nothing when the
// line has none), then the leading spaces.
void RemoveLabel(MasterLine& line) {
  char* const chars = line.Data();
  const std::size_t length = line.Length();
  const auto* const colon = static_cast<const char*>(std::memchr(chars, ':', length));
  std::size_t from = colon != nullptr ? static_cast<std::size_t>(colon - chars) + 1 : 0;
  while (from < length && chars[from] == ' ') ++from;
  // What is kept moves to the front in one move.
  if (from > 0) {
    std::memmove(chars, chars + from, length - from);
    line.SetLength(length - from);
  }
}

constexpr bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

namespace {

// RemoveRuleDashes on the `length` characters from `chars` on; returns the
// number kept.
std::size_t RuleDashesRemoved(char* chars, std::size_t length) {
  std::size_t kept = 0;
  // Each character is judged by its neighbours as they stood: a dash that
  // is kept has letters or digits around it, which are kept too.
  for (std::size_t i = 0; i < length; ++i) {
    const char c = chars[i];
    if (c == '-' && !(i > 0 && i + 1 < length && IsLetterOrDigit(chars[i - 1]) &&
                      IsLetterOrDigit(chars[i + 1]))) {
      continue;
    }
    chars[kept++] = c;
  }
  return kept;
}

}  // namespace

void RemoveRuleDashes(MasterLine& line) {
  line.SetLength(RuleDashesRemoved(line.Data(), line.Length()));
}

void RemoveRuleDashes(MasterLineRef line) {
  line.SetLength(RuleDashesRemoved(line.Data(), line.Length()));
}

void TurnTildesIntoDegreeSigns(char* chars, std::size_t length) {
  char* const end = chars + length;
  char* at = chars;
  while ((at = static_cast<char*>(std::memchr(at, Tilde, static_cast<std::size_t>(end - at))))) {
    if (at > chars && IsDigit(at[-1])) *at = DegreeSign;
    ++at;
  }
}

namespace {

// Takes one plural "s" off a category name: none from a name of fewer
// than four characters or one that ends in "ss", "us", "is" or "as"
// ("glass", "asparagus", "peas").
void TrimTrailingS(CategoryField& field) {
  const std::size_t length = field.Length();
  if (length < 4 || field.At(length) != 's') return;
  const char before = field.At(length - 1);
  if (before == 's' || before == 'u' || before == 'i' || before == 'a') return;
  field.Truncate(length - 1);
}

// The heading of an ingredient group, such as "MMMMM-----THE SAUCE-----" or
// "-----CRUST-----": a line that begins with "MMMMM-" or "-----" and holds,
// after that, a character other than a dash or a blank. A rule of dashes
// and a lone "MMMMM" are none.
constexpr std::string_view GroupMarker = "MMMMM";
constexpr std::string_view GroupDashes = "-----";

// The characters around a sub-heading's words. A heading holds dozens of
// them, so they are told one by one here rather than by a search of a set
// for each character.
constexpr bool IsDashOrBlank(char c) { return c == '-' || c == ' '; }

// Where the first character of `text` other than a dash or a blank stands;
// the end of `text` when there is none.
std::size_t FirstWordCharacter(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsDashOrBlank(text[at])) ++at;
  return at;
}

bool IsSubHeadingLine(std::string_view text) {
  if (text.starts_with(GroupMarker) && text.size() > GroupMarker.size() &&
      text[GroupMarker.size()] == '-') {
    text.remove_prefix(GroupMarker.size());
  } else if (text.starts_with(GroupDashes)) {
    text.remove_prefix(GroupDashes.size());
  } else {
    return false;
  }
  return FirstWordCharacter(text) < text.size();
}

// A sub-heading line of the ingredient block becomes its text: without the
// leading "MMMMM" and the runs of dashes and blanks before and after the
// words, which keep the dashes inside them ("THE STIR-FRY").
void TakeSubHeadingText(MasterLineRef line) {
  std::string_view text = line.View();
  if (text.starts_with(GroupMarker)) text.remove_prefix(GroupMarker.size());
  std::size_t end = text.size();
  while (end > 0 && IsDashOrBlank(text[end - 1])) --end;
  const std::size_t first = FirstWordCharacter(text);
  const std::string_view kept = text.substr(first, end - first);
  std::memmove(line.Data(), kept.data(), kept.size());
  line.SetLength(kept.size());
}

// The first guess of where the preparation begins, from 5 to n + 1: the line
// after the first empty line from 5 on whose next non-empty line is not a
// sub-heading line, so that the groups of ingredients after the first stay
// in the block; n + 1 when there is none.
std::int64_t IngredientBlockEnd(std::int64_t n) {
  for (std::int64_t number = FirstBlockLine; number <= n; ++number) {
    if (!MasterLines.At(number).Empty()) continue;
    std::int64_t next = number + 1;
    while (next <= n && MasterLines.At(next).Empty()) ++next;
    if (next > n || !HasMark(next, IsSubHeading)) return number + 1;
    number = next;  // the group goes on in the block
  }
  return n + 1;
}

// The sub-heading lines of lines 5 to n, which kept their dashes so far:
// those of the ingredient block, before `preparation`, become their text;
// those of the preparation lose their dashes as any other line does that
// holds a rule of dashes.
void SettleSubHeadings(std::int64_t preparation, std::int64_t n) {
  for (std::int64_t number = FirstBlockLine; number <= n; ++number) {
    if (!HasMark(number, IsSubHeading)) continue;
    const MasterLineRef line = MasterLines.At(number);
    if (number < preparation) {
      TakeSubHeadingText(line);
    } else if (recipelib::ContainsText(line.View(), DashRule)) {
      RemoveRuleDashes(line);
    }
  }
}

}  // namespace

bool IsIngredientShaped(std::string_view line) {
  const std::string_view amount = recipelib::SubText(line, 1, AmountWidth);
  if (amount.empty() || amount.front() != ' ') return false;
  bool digit = false;
  for (const char c : amount) {
    if (IsDigit(c)) {
      digit = true;
    } else if (c != ' ' && c != '/' && c != '.' && c != '-') {
      return false;
    }
  }
  return digit;
}

namespace {

// The line on which the preparation begins, from 5 to n + 1: the end of the
// ingredient block (IngredientBlockEnd), or earlier, the last line from 5
// up to that one, and never past n, that holds a degree sign and is not
// ingredient-shaped.
std::int64_t PreparationStart(std::int64_t n) {
  const std::int64_t start = IngredientBlockEnd(n);
  const std::int64_t last_looked_at = std::min(start, n);
  for (std::int64_t number = last_looked_at; number >= FirstBlockLine; --number) {
    if (HasMark(number, HoldsDegreeSign) && !IsIngredientShaped(MasterLines.At(number).View())) {
      return number;
    }
  }
  return start;
}

// Folds an ingredient column after it was cut from its line at the
// source's character positions and, if it begins with a blank, taken apart
// into amount, unit and text at those positions: a "\xBD" or an accented
// letter moves no column and no field. A longer spelling pushes what
// follows it right ("1\xBD" in the amount is "1 1/2"); the line keeps its
// first 79 characters.
void FoldColumn(WindowLine& line) { recipelib::FoldText(line); }

// Folds the title, categories and servings lines, which are taken apart by
// their letters and colons rather than by columns: the capitals that cut
// the category list and the first letter of the title are those of the
// folded text. The ingredient block is folded column by column, and the
// preparation as it is written.
void FoldFixedLines() {
  for (MasterLine& line : fixed_lines) recipelib::FoldText(line);
}

// Doubles the room for ingredient columns, until there is room for `count`.
void GrowIngredientLines(std::size_t count) {
  while (ingredient_lines.size() < count) {
    ingredient_lines.resize(std::max<std::size_t>(2 * ingredient_lines.size(), 64));
  }
  ingredient_fields.resize(ingredient_lines.size());
}

// The unit of an ingredient column: characters 9 and 10 without their
// first blank, so that a code of one letter followed by a blank gives that
// letter and two blanks give one; a Meal-Master unit code becomes its
// measurement name.
ShortText<NameWidth> UnitOfColumn(std::string_view column) {
  ShortText<NameWidth> unit = recipelib::SubText(column, UnitStart, UnitWidth);
  if (unit.Length() == UnitWidth && unit.At(2) == ' ' && unit.At(1) != ' ') {
    unit.Truncate(1);
  } else if (!unit.Empty() && unit.At(1) == ' ') {
    recipelib::DeleteText(unit, 1, 1);
  }
  LookUpUnitCode(unit);
  return unit;
}

// The units of the columns read last, by the column's characters 9 and 10:
// a file's columns repeat a few unit codes. Valid for UnitCodeTable and the
// unit lookup as they stood when they were read (CheckColumnUnits).
struct ColumnUnit {
  std::uint32_t Key = 0;  // as in CachedUnitOfColumn; 0 for a free entry
  recipelib::JoinedUnit Unit;
  ShortText<8> Name;  // Unit.Text, set as a field's unit at once
};
struct ColumnUnitCache {
  UnitCodeTableType Source;  // the table the entries were found with
  std::uint64_t LookupBuilds = 0;
  std::array<ColumnUnit, 64> Entries;
};
ColumnUnitCache column_units;

// Empties the cache of column units unless UnitCodeTable and the unit
// lookup are those its entries were read with. After PrepareUnitLookup.
void CheckColumnUnits() {
  static_assert(std::is_trivially_copyable_v<UnitCodeTableType>);
  if (column_units.LookupBuilds == recipelib::UnitLookupBuilds() &&
      std::memcmp(&column_units.Source, &UnitCodeTable, sizeof UnitCodeTable) == 0) {
    return;
  }
  std::memcpy(&column_units.Source, &UnitCodeTable, sizeof UnitCodeTable);
  column_units.LookupBuilds = recipelib::UnitLookupBuilds();
  column_units.Entries = {};
}

// The unit of a column (UnitOfColumn) read for ReadJoinedIngredientFields,
// through the cache.
const ColumnUnit& CachedUnitOfColumn(std::string_view column) {
  const std::string_view code = recipelib::SubText(column, UnitStart, UnitWidth);
  std::uint32_t key = 1u << 24 | static_cast<std::uint32_t>(code.size()) << 16;
  for (std::size_t i = 0; i < code.size(); ++i) {
    key |= static_cast<std::uint32_t>(static_cast<unsigned char>(code[i])) << (8 * i);
  }
  ColumnUnit& entry = column_units.Entries[(key * 0x9E3779B1u) >> 26];
  if (entry.Key != key) {
    entry.Unit = recipelib::ReadJoinedUnit(UnitOfColumn(column).View());
    entry.Name = entry.Unit.Text;
    entry.Key = key;
  }
  return entry;
}

// Copies `text` to `out` with every run of blanks made one blank and the
// leading and trailing blanks left out, at most `room` characters; returns
// the number of characters written.
std::size_t CopyCollapsed(std::string_view text, char* out, std::size_t room) {
  std::size_t length = 0;
  bool blank_before = true;  // no blank at the front
  for (const char c : text) {
    if (length == room) break;
    if (c == ' ') {
      if (blank_before) continue;
      blank_before = true;
    } else {
      blank_before = false;
    }
    out[length++] = c;
  }
  while (length > 0 && out[length - 1] == ' ') --length;
  return length;
}

// The first blank-separated word of `text`, which has no leading blank.
std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

// Sets the quantity of `fields` from the front of `text` (collapsed, no
// leading blank), when its first word, or its first two read together as
// a mixed number ("1 1/2"), read wholly as a quantity; returns the number
// of characters taken, with the blank after them, or 0 (no quantity).
std::size_t ReadTextQuantity(std::string_view text, recipelib::IngredientFields& fields) {
  const std::string_view first = FirstWord(text);
  if (first.empty() || !IsDigit(first.front())) return 0;
  if (first.size() < text.size()) {
    // A whole number and a fraction: "1 1/2".
    const std::string_view second = FirstWord(text.substr(first.size() + 1));
    const std::string_view both = text.substr(0, first.size() + 1 + second.size());
    if (first.find_first_not_of("0123456789") == std::string_view::npos &&
        second.find('/') != std::string_view::npos &&
        recipelib::ReadQuantityField(both, fields)) {
      return std::min(both.size() + 1, text.size());
    }
  }
  if (recipelib::ReadQuantityField(first, fields)) return std::min(first.size() + 1, text.size());
  recipelib::SetQuantityText(fields, {});
  return 0;
}

// The folded amount and text of the column in hand, for a recipe that holds
// stand-ins (ReadTakenApartColumn).
WindowLine folded_amount;
WindowLine folded_text;

// The columns are read where they stand in a MasterLine, which holds a
// block of characters from the start of either column on; in the line
// store, a block read from within a line stays within the store's piece.
static_assert(RightColumnStart - 1 + recipelib::BlockSize <= MasterLine::Capacity);
static_assert(AmountWidth < recipelib::BlockSize);

// `amount`, the first characters of `column`, without its leading and
// trailing blanks. Its blanks are found in one block, which may hold
// characters of the MasterLine that `column` lies in after them: the
// amount's blanks come before its figures in most columns.
std::string_view TrimmedAmount(std::string_view column, std::string_view amount) {
  const unsigned places = (1u << amount.size()) - 1;
  const unsigned filled =
      ~recipelib::BytesEqualMask(recipelib::LoadBlock(column.data()), ' ') & places;
  if (filled == 0) return amount.substr(amount.size());
  const auto first = static_cast<std::size_t>(std::countr_zero(filled));
  return amount.substr(first, static_cast<std::size_t>(std::bit_width(filled)) - first);
}

// Sets the quantity of `fields` from `amount`, an amount field without its
// blanks: none when it is empty; true when it does not read wholly as a
// quantity, and stands in front of the text.
bool ReadAmountField(std::string_view amount, recipelib::IngredientFields& fields) {
  if (amount.empty()) {
    recipelib::SetQuantityText(fields, {});
    return false;
  }
  return !recipelib::ReadQuantityField(amount, fields);
}

// The amount fields read last, by their characters as they stand: a
// file's columns repeat a few amounts, and reading one depends on nothing
// else.
struct ColumnAmount {
  std::uint64_t Key = 0;  // as in ReadCachedAmountField; 0 for a free entry
  decltype(recipelib::IngredientFields::Front) Front{};
  std::uint8_t QuantityLength = 0;
  bool InFront = false;     // what ReadAmountField returns
  std::uint8_t First = 0;   // the amount without its blanks: its place
  std::uint8_t Length = 0;  // and length in the field
};
std::array<ColumnAmount, 64> column_amounts;

// ReadAmountField on the amount field of `column`, which lies in a
// MasterLine, through column_amounts; sets `amount`, the field, to the
// amount without its blanks.
bool ReadCachedAmountField(std::string_view column, std::string_view& amount,
                           recipelib::IngredientFields& fields) {
  static_assert(AmountWidth < 8);
  // The field's characters, the bytes of the word that hold them in either
  // byte order, with its length + 1 in the byte that none of them is in.
  const std::size_t bits = 8 * amount.size();
  constexpr bool little = std::endian::native == std::endian::little;
  const std::uint64_t places =
      little ? (std::uint64_t{1} << bits) - 1 : ~(~std::uint64_t{0} >> bits);
  const std::uint64_t length = std::uint64_t{amount.size() + 1} << (little ? 56 : 0);
  const std::uint64_t key = (recipelib::LoadWord(column.data()) & places) | length;
  ColumnAmount& entry = column_amounts[(key * 0x9E3779B97F4A7C15u) >> 58];
  if (entry.Key != key) {
    const std::string_view trimmed = TrimmedAmount(column, amount);
    entry.InFront = ReadAmountField(trimmed, fields);
    entry.Front = fields.Front;
    entry.QuantityLength = fields.QuantityLength;
    entry.First = static_cast<std::uint8_t>(trimmed.data() - amount.data());
    entry.Length = static_cast<std::uint8_t>(trimmed.size());
    entry.Key = key;
  } else {
    fields.Front = entry.Front;
    fields.QuantityLength = entry.QuantityLength;
  }
  amount = amount.substr(entry.First, entry.Length);
  return entry.InFront;
}

// The longest text that TrimmedColumnText looks at in blocks.
constexpr std::size_t LongestBlockText = 64;
static_assert(TextStart - 1 + LongestBlockText <= MasterLine::Capacity);
static_assert(RightColumnStart - 1 + TextStart - 1 + 3 * recipelib::BlockSize <= MasterLine::Capacity);

// `text`, the characters of a column from TextStart on, without its
// leading and trailing blanks, and whether two blanks stand side by side in
// what is left. A text of at most LongestBlockText characters is looked at
// in one pass over its blocks, which may hold characters of the MasterLine
// that the column lies in after it.
std::string_view TrimmedColumnText(std::string_view text, bool& double_blank) {
  if (text.size() > LongestBlockText) {
    text = recipelib::TrimmedBlanks(text);
    double_blank = recipelib::HasDoubleBlank(text);
    return text;
  }
  std::uint64_t blanks = 0;
  for (std::size_t from = 0; from < text.size(); from += recipelib::BlockSize) {
    blanks |= std::uint64_t{recipelib::BytesEqualMask(recipelib::LoadBlock(text.data() + from), ' ')}
              << from;
  }
  const std::uint64_t places =
      text.size() == LongestBlockText ? ~std::uint64_t{0} : (std::uint64_t{1} << text.size()) - 1;
  const std::uint64_t filled = ~blanks & places;
  if (filled == 0) {
    double_blank = false;
    return text.substr(text.size());
  }
  const auto first = static_cast<std::size_t>(std::countr_zero(filled));
  const auto end = static_cast<std::size_t>(std::bit_width(filled));
  // The blanks between the first and the last character that is none.
  const std::uint64_t up_to_end =
      end == LongestBlockText ? ~std::uint64_t{0} : (std::uint64_t{1} << end) - 1;
  const std::uint64_t inner = blanks & up_to_end & (~std::uint64_t{0} << first);
  double_blank = (inner & (inner >> 1)) != 0;
  return text.substr(first, end - first);
}

// Reads a column taken apart (its first character a blank) into `fields`,
// straight from its fields: the quantity from the amount (characters 1 to
// 7) alone; the unit from the unit code (characters 9 and 10, made its
// name, UnitOfColumn); the text from character 12 on, its blanks collapsed.
// An amount that does not read wholly as a quantity stands in front of the
// text. Only a blank amount lets the text's first word or two give the
// quantity, and only a blank unit field lets the word after the quantity
// give the unit. The text is written to `line`, which the fields' text
// points into. Each field is folded on its own when the recipe holds
// stand-ins. `column` lies in a MasterLine, from its first character or
// from RightColumnStart on.
void ReadTakenApartColumn(std::string_view column, WindowLine& line,
                          recipelib::IngredientFields& fields) {
  std::string_view amount = recipelib::SubText(column, 1, AmountWidth);
  std::string_view text = recipelib::SubText(column, TextStart, column.size());
  const bool fold = MasterLines.HoldsStandIns;
  if (fold) {
    folded_amount = amount;
    recipelib::FoldText(folded_amount);
    amount = recipelib::TrimmedBlanks(folded_amount.View());
    folded_text = text;
    recipelib::FoldText(folded_text);
    text = folded_text.View();
  }
  bool double_blank = false;
  bool in_front = false;
  if (fold) {
    text = recipelib::TrimmedBlanks(text);
    in_front = ReadAmountField(amount, fields);
  } else {
    in_front = ReadCachedAmountField(column, amount, fields);
    text = TrimmedColumnText(text, double_blank);
  }
  // The text is read where it stands in the recipe's line, which outlives
  // the layout, unless it is to be collapsed, has the amount in front of it
  // or was folded: then it is written to `line`.
  if (in_front || fold || double_blank) {
    char* const chars = line.Data();
    std::size_t length = 0;
    if (in_front) {
      std::copy(amount.begin(), amount.end(), chars);
      length = amount.size();
      chars[length++] = ' ';
    }
    length += CopyCollapsed(text, chars + length, WindowLine::Capacity - length);
    while (length > 0 && chars[length - 1] == ' ') --length;
    line.SetLength(length);
    text = line.View();
  }
  if (amount.empty() && !text.empty()) text.remove_prefix(ReadTextQuantity(text, fields));

  const ColumnUnit& cached = CachedUnitOfColumn(column);
  const recipelib::JoinedUnit& unit = cached.Unit;
  if (!unit.Blank) {
    if (fold) {
      ShortText<NameWidth> name = unit.Text;
      recipelib::FoldText(name);
      recipelib::SetUnit(fields, name.View());
    } else {
      recipelib::SetUnit(fields, cached.Name);
    }
  } else {
    const std::string_view word = FirstWord(text);
    const ShortText<8> named =
        recipelib::MayNameUnit(word) ? recipelib::UnitNamedBy(word) : ShortText<8>();
    recipelib::SetUnit(fields, named);
    if (!named.Empty()) text.remove_prefix(std::min(word.size() + 1, text.size()));
  }
  fields.Text = text.data();
  fields.TextLength = static_cast<std::uint8_t>(text.size());
}

// Reads ingredient column `column` for the layout into `fields`: a column
// that begins with a blank from its fields (ReadTakenApartColumn), a
// sub-heading's text as text alone, any other column through the
// normaliser's reading of a line, folded when the recipe holds stand-ins.
// `line` is the column's line of the layout; it holds the column's text.
void ReadColumn(std::string_view column, bool sub_heading, WindowLine& line,
                recipelib::IngredientFields& fields) {
  if (sub_heading) {
    line = column;
    if (MasterLines.HoldsStandIns) FoldColumn(line);
    recipelib::ClearIngredientFields(fields);
    line.SetLength(CopyCollapsed(line.View(), line.Data(), line.Length()));
    fields.Text = line.Data();
    fields.TextLength = static_cast<std::uint8_t>(line.Length());
    return;
  }
  if (column.front() == ' ') {
    ReadTakenApartColumn(column, line, fields);
    return;
  }
  line.Assign(column);
  if (MasterLines.HoldsStandIns) FoldColumn(line);
  if (line.Empty()) {
    recipelib::ClearIngredientFields(fields);
  } else {
    recipelib::ReadIngredientFields(line, fields);
  }
}

}  // namespace

std::string_view IngredientColumn(std::string_view line, bool left) {
  // The two characters of the gap, those of them that the line has.
  const std::size_t length = line.size();
  const char* const chars = line.data();
  if ((length > LeftColumnWidth && chars[LeftColumnWidth] != ' ') ||
      (length > LeftColumnWidth + 1 && chars[LeftColumnWidth + 1] != ' ')) {
    return left ? line : std::string_view();
  }
  // Characters 1 to 39, or 42 on (none for a shorter line).
  if (left) return {chars, std::min(length, LeftColumnWidth)};
  if (length < RightColumnStart) return {};
  return {chars + (RightColumnStart - 1), length - (RightColumnStart - 1)};
}

namespace {

// The number of ingredient columns of lines 5 to last, which become as
// many ingredient lines (PutIngredientLines): two per line, none when the
// Ingredients window has no lines.
std::size_t IngredientLineCount(std::int64_t last) {
  if (recipelib::IngredientsWindow.LineCount == 0 || last < FirstBlockLine) return 0;
  return 2 * static_cast<std::size_t>(last - FirstBlockLine + 1);
}

// Splits lines 5 on into their two columns and reads columns first to
// end - 1 into the group's tables and finds the group's layout. An empty
// column is read as a line of no quantity, no unit and no text, which comes
// out of the layout as a line of 79 blanks and, being blank in every
// column, keeps no column of the other lines from being squeezed out.
void ReadIngredientGroup(std::size_t first, std::size_t end) {
  GrowIngredientLines(end - first);
  char* const* const block_lines = BlockLines();
  const unsigned char* const marks_of = BlockLineMarks();
  WindowLine* const columns = ingredient_lines.data();
  recipelib::IngredientFields* const fields = ingredient_fields.data();
  for (std::size_t i = first; i < end; ++i) {
    // Column i is the left (even i) or right column of block line i / 2.
    const MasterLineRef source{block_lines[i / 2]};
    const std::string_view column = IngredientColumn(source.View(), i % 2 == 0);
    if (column.empty()) {
      recipelib::ClearIngredientFields(fields[i - first]);
    } else {
      ReadColumn(column, (marks_of[i / 2] & IsSubHeading) != 0, columns[i - first],
                 fields[i - first]);
    }
  }
  group_layout = recipelib::GroupLayoutOf(
      std::span<const recipelib::IngredientFields>(ingredient_fields.data(), end - first));
}

// Reads and puts the `count` ingredient lines, each laid out as its group
// of the 50 lines of the Ingredients window is.
// After PrepareUnitLookup and CheckColumnUnits.
template <typename Put>
void PutIngredientLines(std::size_t count, Put& put) {
  const std::size_t group_size = recipelib::IngredientsWindow.LineCount;
  for (std::size_t first = 0; first < count; first += group_size) {
    const std::size_t end = std::min(count, first + group_size);
    ReadIngredientGroup(first, end);
    const recipelib::IngredientFields* const fields = ingredient_fields.data();
    for (std::size_t i = 0; i < end - first; ++i) {
      put(recipelib::IngredientLineWidth,
          [&](char* out) { recipelib::WriteLaidOutLine(fields[i], group_layout, out); });
    }
  }
}

// The number of blanks at the front of `line`, sixteen places at a time
// while whole blocks of the line's room lie before its end; the block that
// reaches past its end stays within the room of the line store.
std::size_t LeadingBlanks(std::string_view line) {
  const std::size_t length = line.size();
  const char* const chars = line.data();
  std::size_t first = 0;
  for (; first + recipelib::BlockSize <= MasterLine::Capacity; first += recipelib::BlockSize) {
    const unsigned others =
        ~recipelib::BytesEqualMask(recipelib::LoadBlock(chars + first), ' ') & 0xFFFFu;
    if (others != 0) return std::min(first + static_cast<std::size_t>(std::countr_zero(others)), length);
    if (first + recipelib::BlockSize >= length) return length;
  }
  while (first < length && chars[first] == ' ') ++first;
  return first;
}

// The lines of a record besides the ingredient and preparation lines.
constexpr std::size_t FixedRecordLines = 7;

// Puts the record's lines, with `put` for each line and `put_preparation`
// for each preparation line (see WriteMasterRecipe).
template <typename Put, typename PutPreparation>
void PutRecordLines(std::int64_t preparation, std::int64_t n, std::size_t ingredient_count,
                    Put& put, PutPreparation& put_preparation) {
  put(recipelib::RecordStartLine);
  put(FixedLine(TitleLine).View());
  put("");
  put(FixedLine(ServingsLine).View());
  put(FixedLine(CategoriesLine).View());
  put(recipelib::IngredientsMarker);
  PutIngredientLines(ingredient_count, put);
  put(recipelib::PreparationMarker);
  // A preparation line is written without its leading spaces, empty when
  // it is one character repeated, its tildes turned into degree signs. What
  // is written is taken from where it stands in the line.
  char* const* const block_lines = BlockLines();
  const unsigned char* const marks_of = BlockLineMarks();
  for (std::int64_t number = preparation; number <= n; ++number) {
    const MasterLineRef line{block_lines[number - FirstBlockLine]};
    const std::size_t first = LeadingBlanks(line.View());
    std::string_view text = line.View().substr(first);
    ClearUniformLine(text);
    if (!text.empty() && (marks_of[number - FirstBlockLine] & HoldsTilde) != 0) {
      TurnTildesIntoDegreeSigns(line.Data() + first, text.size());
    }
    put_preparation(text);
  }
}

}  // namespace

void ReadIngredientColumn(std::string_view column, bool sub_heading, WindowLine& line,
                          recipelib::IngredientFields& fields) {
  recipelib::PrepareUnitLookup();
  CheckColumnUnits();
  if (column.empty()) {
    recipelib::ClearIngredientFields(fields);
  } else {
    // A column is read where it stands in a MasterLine (TrimmedAmount).
    static MasterLine column_line;
    column_line = column;
    ReadColumn(column_line.View(), sub_heading, line, fields);
  }
}

void ClearUniformLine(std::string_view& line) {
  if (line.size() < 2) return;
  const char second = line[1];
  // A number is no rule: "44" and "0000" stay.
  if (IsDigit(second)) return;
  for (const char c : line) {
    if (c != second) return;
  }
  line = {};
}

namespace {

// BuildCategoryList for a text that holds a comma: the names between the
// commas.
void BuildCommaCategoryList(MasterLine& line) {
  // The line in small letters, sixteen places at a time; the last block of
  // its 100 places overlaps the one before.
  MasterLine small;
  const std::size_t size = line.Length();
  const char* const places = line.Data();
  char* const small_places = small.Data();
  using recipelib::BlockSize;
  for (std::size_t at = 0; at < size; at += BlockSize) {
    const std::size_t from = std::min(at, MasterLine::Capacity - BlockSize);
    recipelib::StoreBlock(small_places + from,
                          recipelib::SmallLetters(recipelib::LoadBlock(places + from)));
  }
  small.SetLength(size);

  std::string_view rest = small.View();
  MasterLine list;
  std::size_t names = 0;
  while (names < CategoryFields) {
    const std::size_t comma = rest.find(',');
    const std::string_view name =
        recipelib::TrimmedBlanks(rest.substr(0, comma)).substr(0, CategoryField::Capacity);
    if (!name.empty()) {
      CategoryField field = name;
      TrimTrailingS(field);
      list.Append(field.View());
      list.Append(':');
      ++names;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  line = list;
}

}  // namespace

void BuildCategoryList(MasterLine& line) {
  if (line.View().find(',') != std::string_view::npos) {
    BuildCommaCategoryList(line);
    return;
  }
  const std::string_view text = line.View();
  // The line's characters are looked at sixteen at a time where a whole
  // block lies within its 100 places; those after its end are left out.
  const char* const places = line.Data();
  using recipelib::BlockSize;
  // Where the fields begin (0-based): the start, then the second to the
  // fifth capital; the last field runs to the end of the line.
  std::array<std::size_t, CategoryFields + 1> starts{};
  std::size_t capitals = 0;
  std::size_t at = 0;
  for (; at < text.size() && at + BlockSize <= MasterLine::Capacity && capitals < CategoryFields;
       at += BlockSize) {
    const std::size_t in_text = text.size() - at;
    unsigned found = recipelib::CapitalLettersMask(recipelib::LoadBlock(places + at));
    if (in_text < BlockSize) found &= (1u << in_text) - 1;
    for (; found != 0 && capitals < CategoryFields; found &= found - 1) {
      starts[capitals++] = at + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
  for (; at < text.size() && capitals < CategoryFields; ++at) {
    if (IsCapital(text[at])) starts[capitals++] = at;
  }
  if (capitals == 0) capitals = 1;
  starts[0] = 0;
  starts[capitals] = text.size();

  MasterLine list;
  for (std::size_t field_number = 0; field_number < capitals; ++field_number) {
    // A field keeps its first 16 characters, in small letters, without the
    // spaces and then the "s" letters at its end.
    const std::size_t start = starts[field_number];
    const std::size_t length = std::min(starts[field_number + 1] - start, CategoryField::Capacity);
    CategoryField field;
    char* chars = field.Data();
    static_assert(CategoryField::Capacity == BlockSize);
    if (start + BlockSize <= MasterLine::Capacity) {
      // The places after the field's length are not kept.
      recipelib::StoreBlock(chars, recipelib::SmallLetters(recipelib::LoadBlock(places + start)));
    } else {
      for (std::size_t i = 0; i < length; ++i) chars[i] = ToLower(text[start + i]);
    }
    field.SetLength(length);
    recipelib::TrimTrailingSpaces(field);
    TrimTrailingS(field);
    if (field.Empty()) continue;
    list.Append(field.View());
    list.Append(':');
  }
  line = list;
}

void WriteMasterRecipe(std::int64_t n) {
  // Lines 1 to 3 that the recipe has are taken as they stand; the others
  // are empty.
  for (std::int64_t number = TitleLine; number <= ServingsLine; ++number) {
    const std::string_view text = number <= n ? MasterLines.At(number).View() : std::string_view();
    MasterLine& line = FixedLine(number);
    recipelib::CopyShortText(text.data(), text.size(), line.Data());
    line.SetLength(text.size());
  }

  if (MasterLines.HoldsStandIns) FoldFixedLines();
  for (MasterLine& line : fixed_lines) recipelib::TrimTrailingSpaces(line);
  char* const* const block_lines = BlockLines();
  unsigned char* const marks_of = BlockLineMarks();
  bool sub_headings = false;  // whether any line is a sub-heading line
  for (std::int64_t number = FirstBlockLine; number <= n; ++number) {
    const MasterLineRef line{block_lines[number - FirstBlockLine]};
    line.SetLength(recipelib::LengthWithoutTrailingSpaces(line.View()));
    unsigned char marks = marks_of[number - FirstBlockLine];
    if (marks == NotNoted) marks = MarksOf(line.View());
    // A sub-heading keeps its dashes until it is known whether it lies in
    // the ingredient block (SettleSubHeadings).
    if ((marks & HoldsDash) != 0 && IsSubHeadingLine(line.View())) {
      marks |= IsSubHeading;
      sub_headings = true;
    }
    marks_of[number - FirstBlockLine] = marks;
    // Taking the dashes out leaves the degree signs and tildes as they are.
    if ((marks & (HoldsDash | IsSubHeading)) == HoldsDash &&
        recipelib::ContainsText(line.View(), DashRule)) {
      RemoveRuleDashes(line);
    }
  }
  RemoveLabel(FixedLine(TitleLine));
  RemoveLabel(FixedLine(CategoriesLine));
  RemoveLabel(FixedLine(ServingsLine));
  BuildCategoryList(FixedLine(CategoriesLine));
  MasterLine& title = FixedLine(TitleLine);
  if (!title.Empty()) title.Set(1, ToUpper(title.At(1)));

  const std::int64_t preparation = PreparationStart(n);
  if (sub_headings) SettleSubHeadings(preparation, n);
  const std::size_t ingredient_count = IngredientLineCount(preparation - 1);
  if (ingredient_count != 0) {
    recipelib::PrepareUnitLookup();
    CheckColumnUnits();
  }

  const std::int64_t preparation_lines = n - preparation + 1;
  if (MasterLines.HoldsStandIns) {
    // The preparation lines are folded as they are written.
    recipelib::RecordLineWriter put;
    PutRecordLines(preparation, n, ingredient_count, put, recipelib::WriteDecodedRecordLine);
  } else {
    // No line is longer than a MasterLine.
    const std::size_t most = (MasterLine::Capacity + 2) *
        (FixedRecordLines + ingredient_count + static_cast<std::size_t>(preparation_lines));
    recipelib::WriteRecordLines(most, [&](auto& put) {
      PutRecordLines(preparation, n, ingredient_count, put, put);
    });
  }
  recipelib::EndRecord();
  recipelib::platform::Pause(recipelib::RecipePause);
}

}  // namespace mastimpt
