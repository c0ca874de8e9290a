#include "recipelib/ingredient_columns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include "recipelib/byte_blocks.h"
#include "recipelib/byte_words.h"

namespace recipelib {
namespace {

// The fraction table, searched from the top: the first row whose threshold
// the fractional part exceeds gives the text. The thresholds are in
// thousandths, and the fractional part is compared exactly: by its first
// three decimals and, when they equal a threshold, by whether any decimal
// after them is not zero. A fractional part equal to a threshold falls to
// the next row.
struct FractionRow {
  int Above;
  std::string_view Text;
};
constexpr std::array<FractionRow, 12> FractionTable = {{
    {937, "1"},  // the next whole number
    {854, "7/8"},
    {791, "5/6"},
    {708, "3/4"},
    {645, "2/3"},
    {562, "5/8"},
    {437, "1/2"},
    {354, "3/8"},
    {291, "1/3"},
    {208, "1/4"},
    {145, "1/6"},
    {75, "1/8"},
}};

// A fractional part as the table compares it: its first three decimals,
// and whether there is more than zero after them.
struct FractionalPart {
  int Thousandths = 0;
  bool Beyond = false;
};

constexpr std::string_view NextWholeNumber = "1";

// The largest denominator of an exact quantity whose fractional part is
// found by long division: its remainders times ten do not overflow.
constexpr std::int64_t LargestDenominator = std::numeric_limits<std::int64_t>::max() / 10;

// Columns of a laid-out line.
constexpr std::size_t QuantityWidth = 10;
constexpr std::size_t TextColumn = 23;
constexpr std::size_t FirstUnitColumn = 13;
constexpr std::size_t LastSqueezedUnitColumn = 20;
constexpr std::size_t LineWidth = IngredientLineWidth;
constexpr std::size_t FrontWidth = 12;  // the quantity columns and the two blanks after them
constexpr std::size_t TextWidth = LineWidth - (TextColumn - 1);  // the text's first 57 characters

constexpr bool IsBlankCharacter(char c) { return static_cast<unsigned char>(c) <= 32; }

bool ColumnIsBlankIn(std::span<const WindowLine> lines, std::size_t column) {
  for (const WindowLine& line : lines) {
    if (column <= line.Length() && !IsBlankCharacter(line.At(column))) return false;
  }
  return true;
}

// One byte of `eight` for each of its eight characters, with the high bit
// set where the character is above 32, so neither a blank nor a control
// character. (c & 0x7F) + 0x5F reaches 0x80 exactly when c & 0x7F is above
// 32, and characters from 128 on have the high bit themselves; no sum
// carries into the next byte.
constexpr std::uint64_t NonBlankBytes(std::uint64_t eight) {
  constexpr std::uint64_t Lows = 0x7F7F7F7F7F7F7F7F;
  constexpr std::uint64_t Highs = 0x8080808080808080;
  return (((eight & Lows) + 0x5F5F5F5F5F5F5F5F) | eight) & Highs;
}

constexpr std::size_t SqueezedUnitColumns = LastSqueezedUnitColumn - FirstUnitColumn + 1;
static_assert(SqueezedUnitColumns == 8, "the unit columns are judged as one 64-bit word");

// For each count n from 0 to 8, eight places of which the first n hold
// 0xFF and the others 0: the mask of a word's first n characters in either
// byte order.
constexpr std::array<std::array<unsigned char, 8>, 9> LeadingPlaces = [] {
  std::array<std::array<unsigned char, 8>, 9> places{};
  for (std::size_t n = 0; n <= 8; ++n) {
    for (std::size_t i = 0; i < n; ++i) places[n][i] = 0xFF;
  }
  return places;
}();

// Appends the decimal digits of `whole`, a whole number of at least 1.
template <std::size_t N>
void AppendWholeNumber(ShortText<N>& text, double whole) {
  if (whole < 1e18) {
    // Most quantities have a digit or two: written from the right by hand.
    std::array<char, 20> digits;
    std::size_t first = digits.size();
    for (auto value = static_cast<std::uint64_t>(whole); value != 0; value /= 10) {
      digits[--first] = static_cast<char>('0' + value % 10);
    }
    text.Append(std::string_view(digits.data() + first, digits.size() - first));
    return;
  }
  char digits[320];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
  text.Append(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

// Writes into `line` the layout of a quantity, a unit and a text of
// `text_width` characters, the first of them `text` and the rest blanks:
// the quantity text right-aligned in columns 1 to 10, two blanks, the unit,
// blanks up to column 22 and the text, all cut at 79 characters. The line
// falls short of 79 characters only when the text is too short to reach.
void LayOutLine(double quantity, const ExactQuantity& exact, std::string_view unit,
                std::string_view text, std::size_t text_width, WindowLine& line) {
  char* chars = line.Data();
  std::fill_n(chars, LineWidth, ' ');
  std::size_t at = QuantityWidth;
  if (quantity > 0) {
    const ShortText<79> quantity_text = FractionText(quantity, exact);
    const std::size_t length = quantity_text.Length();
    at = std::max(QuantityWidth, length);
    std::copy_n(quantity_text.View().data(), length, chars + at - length);
  }
  at = std::min(at + 2, LineWidth);
  const std::size_t unit_length = std::min(unit.size(), LineWidth - at);
  std::copy_n(unit.data(), unit_length, chars + at);
  at = std::max(at + unit_length, TextColumn - 1);
  std::copy_n(text.data(), std::min(text.size(), LineWidth - at), chars + at);
  line.SetLength(std::min(at + text_width, LineWidth));
}

// The fields of every line that NormaliseLines lays out: as many as a
// window can have lines.
std::array<IngredientFields, 255> GroupFields;
static_assert(GroupFields.size() >= std::numeric_limits<decltype(TextWindow::LineCount)>::max());

// The reading that ReadIngredientFields works in, kept between calls so
// that its texts are not cleared for every line.
IngredientReading Reading;

KeptUnitColumns KeptColumnsOf(std::span<const IngredientFields> fields) {
  std::uint64_t non_blank = 0;
  for (const IngredientFields& f : fields) non_blank |= NonBlankBytes(LoadWord(f.Unit.data()));
  static_assert(SqueezedUnitColumns == std::tuple_size_v<decltype(KeptUnitColumns::Columns)>);
  std::array<unsigned char, SqueezedUnitColumns> column_used;
  std::memcpy(column_used.data(), &non_blank, SqueezedUnitColumns);
  KeptUnitColumns kept;
  for (std::size_t i = 0; i < SqueezedUnitColumns; ++i) {
    if (column_used[i] == 0) continue;
    kept.Leading = kept.Leading && i == kept.Count;
    kept.Columns[kept.Count++] = static_cast<std::uint8_t>(i);
  }
  return kept;
}

// The unit columns that the group keeps, of one line, followed by blanks
// up to eight characters.
std::array<char, SqueezedUnitColumns> KeptUnitText(const IngredientFields& fields,
                                                   const KeptUnitColumns& kept) {
  std::array<char, SqueezedUnitColumns> text;
  if (kept.Leading) {
    // The unit's first Count characters and blanks, as one word.
    std::uint64_t places;
    std::memcpy(&places, LeadingPlaces[kept.Count].data(), sizeof places);
    const std::uint64_t word = (LoadWord(fields.Unit.data()) & places) | (EveryByte(' ') & ~places);
    std::memcpy(text.data(), &word, sizeof word);
  } else {
    text.fill(' ');
    for (std::size_t i = 0; i < std::min(kept.Count, text.size()); ++i) {
      text[i] = fields.Unit[kept.Columns[i]];
    }
  }
  return text;
}

// The number of columns from column 1 on of the line that `fields` lays out
// (after the unit squeeze) that hold a blank or a control character; 79
// when all of them do.
std::size_t LeadingBlankColumns(const IngredientFields& fields, const KeptUnitColumns& kept) {
  if (fields.QuantityLength > 0) return QuantityWidth - fields.QuantityLength;
  std::size_t blank = FirstUnitColumn - 1;
  const std::array<char, SqueezedUnitColumns> unit = KeptUnitText(fields, kept);
  for (std::size_t i = 0; i < kept.Count; ++i, ++blank) {
    if (!IsBlankCharacter(unit[i])) return blank;
  }
  blank += 2;
  const std::size_t text_width = std::min<std::size_t>(fields.TextLength, TextWidth);
  for (std::size_t i = 0; i < text_width; ++i, ++blank) {
    if (!IsBlankCharacter(fields.Text[i])) return blank;
  }
  return LineWidth;
}

// The columns that the front squeeze takes away: as many as every line
// begins with blanks.
std::size_t FrontColumns(std::span<const IngredientFields> fields, const KeptUnitColumns& kept) {
  std::size_t longest_quantity = 0;
  for (const IngredientFields& f : fields) {
    longest_quantity = std::max<std::size_t>(longest_quantity, f.QuantityLength);
  }
  // A line with a quantity begins with fewer blanks than one without.
  if (longest_quantity > 0) return QuantityWidth - longest_quantity;
  std::size_t front = LineWidth;
  for (const IngredientFields& f : fields) {
    front = std::min(front, LeadingBlankColumns(f, kept));
    if (front == 0) break;
  }
  return front;
}

// WriteLaidOutChars for a line whose squeeze takes more than the quantity
// columns, or whose text lies in the 79 places: through a work area whose
// first `front` places are dropped, as they can only hold blanks, control
// characters and the characters before them. Apart, so that the usual line
// is written without the work area's room.
void WriteLaidOutCharsThroughArea(const IngredientFields& fields, const KeptUnitColumns& kept,
                                  std::size_t front,
                                  const std::array<char, SqueezedUnitColumns>& unit, char* out) {
  const std::size_t text_width = std::min<std::size_t>(fields.TextLength, TextWidth);
  std::array<char, 2 * LineWidth + 2> area;
  char* const chars = area.data() + LineWidth - front;  // column 1 of the line before the squeeze
  // What is not written below stays blank: the places of the line after
  // the text. Those before the line are dropped.
  std::fill(area.data() + LineWidth, area.data() + area.size(), ' ');
  std::memcpy(chars, fields.Front.data(), FrontWidth);
  std::memcpy(chars + FirstUnitColumn - 1, unit.data(), unit.size());
  // Behind the kept unit columns, the two blank columns 21 and 22 and the
  // first 57 characters of the text.
  char* const text = chars + FirstUnitColumn - 1 + kept.Count + 2;
  std::fill_n(chars + FirstUnitColumn - 1 + kept.Count, 2, ' ');
  std::copy_n(fields.Text, text_width, text);
  std::memcpy(out, area.data() + LineWidth, LineWidth);
}

// Writes the 79 characters of the line of `fields` at `out`, the unit
// columns that the group does not keep and the first `front` columns left
// out; the text may lie in those 79 places.
void WriteLaidOutChars(const IngredientFields& fields, const KeptUnitColumns& kept,
                       std::size_t front, char* out) {
  if (fields.QuantityLength == 0 && fields.UnitLength == 0 && fields.TextLength == 0) {
    // Nothing in any column: 79 blanks, whatever the squeezes take.
    std::memset(out, ' ', LineWidth);
    return;
  }
  const std::size_t text_width = std::min<std::size_t>(fields.TextLength, TextWidth);
  const std::array<char, SqueezedUnitColumns> unit = KeptUnitText(fields, kept);
  const bool text_in_line = std::greater_equal<const char*>()(fields.Text, out) &&
                            std::less<const char*>()(fields.Text, out + LineWidth);
  if (front <= FrontWidth && !text_in_line) {
    // Straight into the line: the front columns that are left (blanks
    // follow them in Front), the unit, the gap and the text.
    char* const chars = out;
    std::memset(chars, ' ', LineWidth);
    std::memcpy(chars, fields.Front.data() + front, FrontWidth);
    std::memcpy(chars + FrontWidth - front, unit.data(), unit.size());
    char* const text = chars + FrontWidth - front + kept.Count;
    std::memset(text, ' ', 2);
    CopyShortText(fields.Text, text_width, text + 2);
    return;
  }
  WriteLaidOutCharsThroughArea(fields, kept, front, unit, out);
}

// Lays out lines that hold what NormaliseIngredients was given: parses
// each, then writes each in columns, without the unit columns that no line
// needs and the blank columns at the front.
void NormaliseLines(std::span<WindowLine> lines) {
  PrepareUnitLookup();
  const std::span<IngredientFields> fields(GroupFields.data(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!ReadIngredientFieldsStraight(lines[i], fields[i])) ReadIngredientFields(lines[i], fields[i]);
  }
  LayOutIngredientGroup(lines, fields);
}

}  // namespace

namespace {

// The kitchen fraction that the table gives for `part`: empty when there
// is none, NextWholeNumber for the next whole number.
// The row of the fraction table that each fractional part falls in, by
// its thousandths and whether more follows (index 2 * Thousandths +
// Beyond); FractionTable.size() for none.
constexpr std::array<std::uint8_t, 2000> FractionRows = [] {
  std::array<std::uint8_t, 2000> rows{};
  for (int thousandths = 0; thousandths < 1000; ++thousandths) {
    for (int beyond = 0; beyond < 2; ++beyond) {
      std::size_t row = 0;
      while (row < FractionTable.size() &&
             !(thousandths > FractionTable[row].Above ||
               (thousandths == FractionTable[row].Above && beyond != 0))) {
        ++row;
      }
      rows[static_cast<std::size_t>(2 * thousandths + beyond)] = static_cast<std::uint8_t>(row);
    }
  }
  return rows;
}();

std::string_view FractionOf(FractionalPart part) {
  const std::size_t row =
      FractionRows[static_cast<std::size_t>(2 * part.Thousandths + (part.Beyond ? 1 : 0))];
  return row < FractionTable.size() ? FractionTable[row].Text : std::string_view();
}

// The fractional part `rest` / `denominator` (0 <= rest < denominator) as
// the table compares it: its first three decimals by long division, and
// whether anything is left over after them.
FractionalPart ExactFractionalPart(std::int64_t rest, std::int64_t denominator) {
  FractionalPart part;
  for (int i = 0; i < 3; ++i) {
    rest *= 10;
    part.Thousandths = part.Thousandths * 10 + static_cast<int>(rest / denominator);
    rest %= denominator;
  }
  part.Beyond = rest != 0;
  return part;
}

// The text of a quantity of `whole` and `part`: the kitchen fraction that
// the table gives for the part, a whole number one higher for "1".
ShortText<79> QuantityText(double whole, FractionalPart part) {
  std::string_view fraction = FractionOf(part);
  if (fraction == NextWholeNumber) {
    whole += 1;
    fraction = {};
  }

  ShortText<79> text;
  if (whole > 0) AppendWholeNumber(text, whole);
  if (!text.Empty() && !fraction.empty()) text.Append(' ');
  text.Append(fraction);
  return text;
}

// The quantity text of the ratio `numerator` / `denominator` (both above 0,
// the ratio at most QuantityLimit) as FractionText gives it, written
// right-aligned into the quantity columns of `fields`, without building a
// text of 79 characters.
void SetExactQuantity(IngredientFields& fields, std::int64_t numerator, std::int64_t denominator) {
  auto whole = static_cast<std::uint32_t>(numerator / denominator);
  const std::int64_t rest = numerator % denominator;
  // A whole number has no fractional part to look up.
  std::string_view fraction =
      rest == 0 ? std::string_view() : FractionOf(ExactFractionalPart(rest, denominator));
  if (fraction == NextWholeNumber) {
    whole += 1;
    fraction = {};
  }
  // Written from column 10 leftwards: the fraction, the blank, the digits.
  char* const front = fields.Front.data();
  std::size_t at = QuantityWidth;
  at -= fraction.size();
  std::copy_n(fraction.data(), fraction.size(), front + at);
  if (whole > 0) {
    if (!fraction.empty()) front[--at] = ' ';
    for (; whole != 0; whole /= 10) front[--at] = static_cast<char>('0' + whole % 10);
  }
  fields.QuantityLength = static_cast<std::uint8_t>(QuantityWidth - at);
}

// The unit's width and the gaps around it in a line that the Meal-Master
// writer rebuilds from a column's amount, unit and text.
constexpr std::size_t JoinedUnitWidth = 6;
constexpr std::size_t JoinedGap = 2;

// The blank and "." to "9" in character-code order: ".", "/" and the digits.
constexpr bool IsQuantityCharacter(char c) { return c == ' ' || (c >= '.' && c <= '9'); }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAllBlanks(std::string_view text) {
  for (const char c : text) {
    if (c != ' ') return false;
  }
  return true;
}

// Reads the digits at the front of `text` into `value`, at most
// `most` of them; returns how many there were.
std::size_t ReadDigits(std::string_view text, std::size_t most, std::int64_t& value) {
  std::size_t count = 0;
  value = 0;
  while (count < text.size() && count < most && IsDigit(text[count])) {
    value = value * 10 + (text[count] - '0');
    ++count;
  }
  return count;
}

// The longest amount that ReadSimpleAmount reads: the seven characters of a
// Meal-Master column's amount.
constexpr std::size_t LongestSimpleAmount = 7;

// Sets the quantity of `fields` from an amount of blanks and "w", "n/d" or
// "w n/d" (w, n, d digits; blanks anywhere between the parts) when its value
// can be told exactly and is accepted; returns false for any other amount.
// A value of 0 gives no quantity text.
bool ReadSimpleAmount(std::string_view amount, IngredientFields& fields) {
  constexpr std::size_t MostDigits = LongestSimpleAmount;
  if (amount.size() > MostDigits) return false;
  amount = TrimmedBlanks(amount);
  if (amount.empty()) return true;
  std::int64_t first = 0;
  const std::size_t first_digits = ReadDigits(amount, MostDigits, first);
  if (first_digits == 0) return false;
  amount.remove_prefix(first_digits);
  std::int64_t whole = 0;
  if (!amount.empty() && amount.front() == ' ') {
    // "w n/d": the whole number, then the fraction.
    whole = first;
    amount = TrimmedBlanks(amount);
    const std::size_t digits = ReadDigits(amount, MostDigits, first);
    if (digits == 0) return false;
    amount.remove_prefix(digits);
    if (amount.empty()) return false;  // "2 3" is no quantity
  }
  std::int64_t numerator = first;
  std::int64_t denominator = 1;
  if (!amount.empty()) {
    if (amount.front() != '/') return false;
    amount.remove_prefix(1);
    const std::size_t digits = ReadDigits(amount, MostDigits, denominator);
    if (digits == 0 || digits != amount.size() || denominator == 0) return false;
  }
  numerator += whole * denominator;
  // Above the limit the quantity is rejected. Seven characters make no
  // value close enough to the limit for the floating-point value, which the
  // rejection judges, to fall on the other side of it than the exact one.
  if (numerator > static_cast<std::int64_t>(QuantityLimit) * denominator) return false;
  if (numerator == 0) return true;
  SetExactQuantity(fields, numerator, denominator);
  // A quantity too small for the fraction table is shown as written, which
  // the full reading sees collapsed.
  return fields.QuantityLength != 0;
}

// The amounts read last, by their characters: most columns of a file
// repeat a few amounts ("1", "1/2", "1 1/2" right-aligned), and an amount's
// quantity columns depend on nothing else.
struct AmountEntry {
  std::uint64_t Key = 0;  // ShortTextKey of the amount
  std::uint8_t Length = 0xFF;  // of the amount; 0xFF for a free entry
  bool Simple = false;
  std::array<char, 2 * FrontWidth> Front;
  std::uint8_t QuantityLength = 0;
};
std::array<AmountEntry, 64> AmountCache;

// ReadSimpleAmount through AmountCache.
bool ReadAmount(std::string_view amount, IngredientFields& fields) {
  if (amount.size() > LongestSimpleAmount) return ReadSimpleAmount(amount, fields);
  const std::uint64_t key = ShortTextKey(amount);
  AmountEntry& entry = AmountCache[((key + amount.size()) * 0x9E3779B97F4A7C15) >> 58];
  if (entry.Key != key || entry.Length != amount.size()) {
    IngredientFields read;
    read.Front.fill(' ');
    read.QuantityLength = 0;
    entry.Simple = ReadSimpleAmount(amount, read);
    entry.Front = read.Front;
    entry.QuantityLength = read.QuantityLength;
    entry.Key = key;
    entry.Length = static_cast<std::uint8_t>(amount.size());
  }
  fields.Front = entry.Front;
  fields.QuantityLength = entry.QuantityLength;
  return entry.Simple;
}

}  // namespace

ShortText<79> FractionText(double q) {
  if (!(q > 0)) return {};
  // The shortest decimal that reads back as q: the digits a line would
  // have written for it. Its whole part is q's, and it ends in no zero.
  char digits[512];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, q, std::chars_format::fixed);
  const std::string_view text(digits, static_cast<std::size_t>(written.ptr - digits));
  const std::size_t point = text.find('.');
  FractionalPart part;
  if (point != std::string_view::npos) {
    const std::string_view decimals = text.substr(point + 1);
    for (std::size_t i = 0; i < 3; ++i) {
      part.Thousandths = part.Thousandths * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
    }
    part.Beyond = decimals.size() > 3;
  }
  return QuantityText(std::trunc(q), part);
}

ShortText<79> FractionText(double q, const ExactQuantity& exact) {
  // A ratio whose remainder could overflow when it is multiplied by ten is
  // none that a line can write; it is judged as a floating-point value.
  if (exact.Denominator <= 0 || exact.Denominator > LargestDenominator || exact.Numerator < 0) {
    return FractionText(q);
  }
  if (exact.Numerator == 0) return {};
  const FractionalPart part =
      ExactFractionalPart(exact.Numerator % exact.Denominator, exact.Denominator);
  return QuantityText(static_cast<double>(exact.Numerator / exact.Denominator), part);
}

ShortText<79> FormatIngredientLine(const ParsedIngredient& p) {
  ShortText<79> line;
  LayOutLine(p.Quantity, ExactQuantity{}, p.Unit.View(), p.Text.View(), p.Text.Length(), line);
  return line;
}

// Sixteen characters at a time, each block starting at the last character of the
// one before so that no pair falls between two blocks; a shorter text eight
// at a time likewise, and one of fewer than eight character by character.
bool HasDoubleBlank(std::string_view text) {
  const char* const chars = text.data();
  const std::size_t size = text.size();
  if (size >= BlockSize) {
    for (std::size_t at = 0;; at += BlockSize - 1) {
      const std::size_t from = std::min(at, size - BlockSize);
      const unsigned blanks = BytesEqualMask(LoadBlock(chars + from), ' ');
      if ((blanks & (blanks >> 1)) != 0) return true;
      if (from == size - BlockSize) return false;
    }
  }
  if (size >= 8) {
    for (std::size_t at = 0;; at += 7) {
      const std::size_t from = std::min(at, size - 8);
      const std::uint64_t blanks = BytesEqual(LoadWord(chars + from), ' ');
      // Neighbouring characters are neighbouring bytes of the word, in
      // either byte order.
      if ((blanks & (blanks >> 8)) != 0) return true;
      if (from == size - 8) return false;
    }
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (chars[i] == ' ' && chars[i - 1] == ' ') return true;
  }
  return false;
}

void ClearIngredientFields(IngredientFields& fields) {
  fields.Front.fill(' ');
  fields.QuantityLength = 0;
  fields.Unit.fill(' ');
  fields.UnitLength = 0;
  fields.TextLength = 0;
  fields.Text = nullptr;
}

void SetQuantityText(IngredientFields& fields, std::string_view text) {
  const std::size_t length = std::min(text.size(), QuantityWidth);
  fields.Front.fill(' ');
  std::copy_n(text.data(), length, fields.Front.data() + QuantityWidth - length);
  fields.QuantityLength = static_cast<std::uint8_t>(length);
}

void SetUnit(IngredientFields& fields, const ShortText<8>& unit) {
  // The unit's eight places as one word, those after its end made blanks.
  std::uint64_t kept;
  std::memcpy(&kept, LeadingPlaces[unit.Length()].data(), sizeof kept);
  const std::uint64_t word = (LoadWord(unit.View().data()) & kept) | (EveryByte(' ') & ~kept);
  std::memcpy(fields.Unit.data(), &word, sizeof word);
  fields.UnitLength = static_cast<std::uint8_t>(unit.Length());
}

void SetUnit(IngredientFields& fields, std::string_view unit) {
  const std::size_t length = std::min(unit.size(), fields.Unit.size());
  fields.Unit.fill(' ');
  std::copy_n(unit.data(), length, fields.Unit.data());
  fields.UnitLength = static_cast<std::uint8_t>(length);
}

void SetQuantity(IngredientFields& fields, double quantity, const ExactQuantity& exact,
                 std::string_view written) {
  if (!(quantity > 0)) {
    SetQuantityText(fields, {});
    return;
  }
  if (exact.Denominator > 0 && exact.Denominator <= LargestDenominator && exact.Numerator > 0 &&
      exact.Numerator / exact.Denominator <= static_cast<std::int64_t>(QuantityLimit)) {
    fields.Front.fill(' ');
    SetExactQuantity(fields, exact.Numerator, exact.Denominator);
  } else {
    SetQuantityText(fields, FractionText(quantity, exact).View());
  }
  // A quantity above 0 that the fraction table gives no text for is not
  // dropped: it is shown as it was written.
  if (fields.QuantityLength == 0) SetQuantityText(fields, TrimmedBlanks(written));
}

bool ReadQuantityField(std::string_view text, IngredientFields& fields) {
  // Most fields are a whole number or a fraction, read at once through the
  // amounts read last.
  if (ReadAmount(text, fields)) return true;
  const QuantityReading quantity = ReadQuantityText(text);
  SetQuantity(fields, quantity.Value, quantity.Exact, text);
  return quantity.Readable;
}

void ReadIngredientFields(WindowLine& line, IngredientFields& fields) {
  ReadIngredientLine(line, Reading);
  SetQuantity(fields, Reading.Quantity, Reading.Exact,
              Reading.Line.View().substr(0, Reading.QuantityLength));
  SetUnit(fields, Reading.Unit);
  line = Reading.Line;
  const std::size_t start = std::min(Reading.TextStart, line.Length());
  fields.Text = line.Data() + start;
  fields.TextLength = static_cast<std::uint8_t>(line.Length() - start);
}

JoinedUnit ReadJoinedUnit(std::string_view unit) {
  JoinedUnit read;
  read.Text = unit;
  read.Readable = unit.size() <= JoinedUnitWidth;
  read.Blank = IsAllBlanks(unit);
  // A unit of more than one word is read with the whole line.
  if (!read.Blank && unit.find(' ') != std::string_view::npos) read.Readable = false;
  if (read.Readable && !read.Blank) read.Named = UnitNamedBy(unit);
  return read;
}

bool ReadJoinedIngredientFields(std::string_view amount, const JoinedUnit& unit,
                                std::string_view text, WindowLine& room,
                                IngredientFields& fields) {
  // The joined line must fit in a line of 79 characters, uncut.
  if (!unit.Readable || amount.size() + 2 * JoinedGap + JoinedUnitWidth + text.size() > LineWidth) {
    return false;
  }
  // Collapsing the blanks makes the parts one blank apart. The unit is one
  // word or blanks; the text loses its leading and trailing blanks.
  text = TrimmedBlanks(text);
  if (HasDoubleBlank(text)) return false;

  // The quantity is the amount when what follows it does not go on with
  // quantity characters.
  const std::string_view after = unit.Blank ? text : unit.Text.View();
  if (!after.empty() && IsQuantityCharacter(after.front())) return false;
  if (!ReadAmount(amount, fields)) return false;

  // The unit: the first word of what follows, when it names one.
  if (!unit.Blank) {
    SetUnit(fields, unit.Named);
    if (fields.UnitLength == 0) {
      // The word stays in the text, one blank before the rest.
      char* const chars = room.Data();
      const std::string_view word = unit.Text.View();
      std::copy_n(word.data(), word.size(), chars);
      std::size_t length = word.size();
      if (!text.empty()) {
        chars[length++] = ' ';
        std::copy_n(text.data(), text.size(), chars + length);
        length += text.size();
      }
      room.SetLength(length);
      text = room.View();
    }
  } else {
    // Most first words of a text name no unit; they are told at once.
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    SetUnit(fields, MayNameUnit(word) ? UnitNamedBy(word) : ShortText<8>());
    if (fields.UnitLength != 0) {
      text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
  }
  fields.Text = text.data();
  fields.TextLength = static_cast<std::uint8_t>(text.size());
  return true;
}

bool ReadJoinedIngredientFields(std::string_view amount, std::string_view unit,
                                std::string_view text, WindowLine& room,
                                IngredientFields& fields) {
  return ReadJoinedIngredientFields(amount, ReadJoinedUnit(unit), text, room, fields);
}

bool ReadIngredientFieldsStraight(const WindowLine& line, IngredientFields& fields) {
  // The amount: the line's leading quantity characters, of which
  // ReadJoinedIngredientFields reads at most LongestSimpleAmount; the text: the rest up
  // to the blanks that pad the line, which begins with another character.
  // With no unit, the joined line is the amount, ten blanks and the text,
  // and collapses to what the line collapses to when a blank already stands
  // between the two, or one of them is empty; the full reading sees only
  // the collapsed line.
  const std::string_view chars = line.View().substr(0, LengthWithoutTrailingSpaces(line.View()));
  std::size_t amount = 0;
  while (amount < chars.size() && amount <= LongestSimpleAmount &&
         IsQuantityCharacter(chars[amount])) {
    ++amount;
  }
  if (amount > LongestSimpleAmount) return false;
  if (amount != 0 && amount != chars.size() && chars[amount - 1] != ' ') return false;
  static const JoinedUnit no_unit = ReadJoinedUnit({});
  // With no unit, nothing is written to the room.
  static WindowLine room;
  return ReadJoinedIngredientFields(chars.substr(0, amount), no_unit, chars.substr(amount), room,
                                    fields);
}

IngredientGroupLayout GroupLayoutOf(std::span<const IngredientFields> fields) {
  IngredientGroupLayout layout;
  layout.Kept = KeptColumnsOf(fields);
  layout.Front = FrontColumns(fields, layout.Kept);
  return layout;
}

void WriteLaidOutLine(const IngredientFields& fields, const IngredientGroupLayout& layout,
                      char* out) {
  WriteLaidOutChars(fields, layout.Kept, layout.Front, out);
}

void WriteLaidOutLine(const IngredientFields& fields, const IngredientGroupLayout& layout,
                      WindowLine& line) {
  WriteLaidOutChars(fields, layout.Kept, layout.Front, line.Data());
  line.SetLength(LineWidth);
}

void LayOutIngredientGroup(std::span<WindowLine> lines, std::span<const IngredientFields> fields) {
  const IngredientGroupLayout layout = GroupLayoutOf(fields);
  for (std::size_t i = 0; i < lines.size(); ++i) WriteLaidOutLine(fields[i], layout, lines[i]);
}

bool ColumnIsBlank(const TextWindow& window, std::size_t n, std::size_t column) {
  return ColumnIsBlankIn(std::span<const WindowLine>(window.Buffer.data(), n), column);
}

void RemoveColumn(TextWindow& window, std::size_t n, std::size_t column) {
  for (std::size_t number = 1; number <= n; ++number) {
    WindowLine& line = WindowLineAt(window, number);
    DeleteText(line, column, 1);
    PadText(line, BlankLine.View(), LineWidth);
  }
}

void NormaliseIngredients(TextWindow& window) {
  const std::size_t n = LastUsedLine(window);
  if (n == 0) return;
  NormaliseLines(std::span<WindowLine>(window.Buffer.data(), n));
}

void NormaliseIngredientLines(std::span<WindowLine> lines) {
  const std::size_t group_size = IngredientsWindow.LineCount;
  if (group_size == 0 || IngredientsWindow.Buffer.size() < group_size) return;
  // Each group is laid out in place, the way the Ingredients window lays
  // out its lines when filled with the group: up to its last line that is
  // not BlankLine, the lines after it staying BlankLine.
  for (std::size_t first = 0; first < lines.size(); first += group_size) {
    const std::span<WindowLine> group =
        lines.subspan(first, std::min(group_size, lines.size() - first));
    std::size_t last_used = group.size();
    while (last_used > 0 && group[last_used - 1] == BlankLine) --last_used;
    NormaliseLines(group.first(last_used));
  }
}

}  // namespace recipelib
