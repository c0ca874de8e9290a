#include "recipelib/ingredient_columns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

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

// Columns of a laid-out line.
constexpr std::size_t QuantityWidth = 10;
constexpr std::size_t TextColumn = 23;
constexpr std::size_t FirstUnitColumn = 13;
constexpr std::size_t LastSqueezedUnitColumn = 20;
constexpr std::size_t LineWidth = 79;

constexpr bool IsBlankCharacter(char c) { return static_cast<unsigned char>(c) <= 32; }

bool ColumnIsBlankIn(std::span<const WindowLine> lines, std::size_t column) {
  for (const WindowLine& line : lines) {
    if (column <= line.Length() && !IsBlankCharacter(line.At(column))) return false;
  }
  return true;
}

// The number of columns from column 1 on that are blank in every line: what
// removing column 1 while it is blank takes away. When every column is
// blank, 79.
std::size_t LeadingBlankColumns(std::span<const WindowLine> lines) {
  std::size_t columns = LineWidth;
  for (const WindowLine& line : lines) {
    std::size_t blank = 0;
    while (blank < columns && (blank >= line.Length() || IsBlankCharacter(line.At(blank + 1)))) {
      ++blank;
    }
    columns = blank;
    if (columns == 0) break;
  }
  return columns;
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

// Lays out lines that hold what NormaliseIngredients was given: parses and
// rebuilds each, then squeezes out the unit columns that no line needs and
// the blank columns at the front.
void NormaliseLines(std::span<WindowLine> lines) {
  PrepareUnitLookup();
  IngredientReading reading;
  for (WindowLine& line : lines) {
    ReadIngredientLine(line, reading);
    LayOutLine(reading.Quantity, reading.Exact, reading.Unit.View(), IngredientText(reading),
               LineWidth, line);
  }

  // Each unit column is judged where it stood before any removal, since a
  // removal further right never moves it; so all of them are judged first,
  // the eight of a line at once, and then taken out of every line in one
  // pass. Every line holds its 79 characters now.
  std::uint64_t non_blank = 0;
  for (const WindowLine& line : lines) {
    non_blank |= NonBlankBytes(LoadWord(line.View().data() + FirstUnitColumn - 1));
  }
  std::array<unsigned char, SqueezedUnitColumns> column_used;
  std::memcpy(column_used.data(), &non_blank, SqueezedUnitColumns);
  std::array<std::size_t, SqueezedUnitColumns> kept_columns;  // 0-based
  std::size_t kept_count = 0;
  for (std::size_t i = 0; i < SqueezedUnitColumns; ++i) {
    if (column_used[i] != 0) kept_columns[kept_count++] = FirstUnitColumn - 1 + i;
  }
  if (kept_count < SqueezedUnitColumns) {
    // Characters only move left, so each is read before it is written over.
    const std::size_t tail = LineWidth - LastSqueezedUnitColumn;
    for (WindowLine& line : lines) {
      char* chars = line.Data();
      std::size_t kept = FirstUnitColumn - 1;
      for (std::size_t i = 0; i < kept_count; ++i) chars[kept++] = chars[kept_columns[i]];
      std::memmove(chars + kept, chars + LastSqueezedUnitColumn, tail);
      std::fill(chars + kept + tail, chars + LineWidth, ' ');
    }
  }

  // The front: removing column 1 while it is blank, all at once. When every
  // column of every line is blank this ends with lines of 79 blanks.
  const std::size_t front = LeadingBlankColumns(lines);
  if (front > 0) {
    for (WindowLine& line : lines) {
      char* chars = line.Data();
      std::memmove(chars, chars + front, LineWidth - front);
      std::fill(chars + LineWidth - front, chars + LineWidth, ' ');
    }
  }
}

}  // namespace

namespace {

// The text of a quantity of `whole` and `part`: the kitchen fraction that
// the table gives for the part, a whole number one higher for "1".
ShortText<79> QuantityText(double whole, FractionalPart part) {
  std::string_view fraction;
  for (const FractionRow& row : FractionTable) {
    if (part.Thousandths > row.Above || (part.Thousandths == row.Above && part.Beyond)) {
      fraction = row.Text;
      break;
    }
  }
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
  constexpr std::int64_t LargestDenominator = std::numeric_limits<std::int64_t>::max() / 10;
  if (exact.Denominator <= 0 || exact.Denominator > LargestDenominator || exact.Numerator < 0) {
    return FractionText(q);
  }
  if (exact.Numerator == 0) return {};
  // The first three decimals of the fractional part by long division; what
  // is left over tells whether more decimals follow.
  std::int64_t rest = exact.Numerator % exact.Denominator;
  FractionalPart part;
  for (int i = 0; i < 3; ++i) {
    rest *= 10;
    part.Thousandths = part.Thousandths * 10 + static_cast<int>(rest / exact.Denominator);
    rest %= exact.Denominator;
  }
  part.Beyond = rest != 0;
  return QuantityText(static_cast<double>(exact.Numerator / exact.Denominator), part);
}

ShortText<79> FormatIngredientLine(const ParsedIngredient& p) {
  ShortText<79> line;
  LayOutLine(p.Quantity, ExactQuantity{}, p.Unit.View(), p.Text.View(), p.Text.Length(), line);
  return line;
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
