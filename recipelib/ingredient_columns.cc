#include "recipelib/ingredient_columns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace recipelib {
namespace {

// The fraction table, searched from the top: the first row whose threshold
// the fractional part exceeds gives the text. The thresholds are in
// billionths, and so is the fractional part when it is compared (rounded),
// so that a value such as 12.125 or 2.96 is judged by its decimal digits and
// not by the last bit of its binary form. A fractional part equal to a
// threshold falls to the next row.
struct FractionRow {
  std::int64_t Above;
  std::string_view Text;
};
constexpr std::int64_t Billion = 1'000'000'000;
constexpr std::array<FractionRow, 12> FractionTable = {{
    {937'000'000, "1"},  // the next whole number
    {854'000'000, "7/8"},
    {791'000'000, "5/6"},
    {708'000'000, "3/4"},
    {645'000'000, "2/3"},
    {562'000'000, "5/8"},
    {437'000'000, "1/2"},
    {354'000'000, "3/8"},
    {291'000'000, "1/3"},
    {208'000'000, "1/4"},
    {145'000'000, "1/6"},
    {75'000'000, "1/8"},
}};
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

// Lays out lines that hold what NormaliseIngredients was given: parses and
// rebuilds each, then squeezes out the unit columns that no line needs and
// the blank columns at the front.
void NormaliseLines(std::span<WindowLine> lines) {
  for (WindowLine& line : lines) line = FormatIngredientLine(ParseIngredientLine(line));

  // Each unit column is judged where it stood before any removal, since a
  // removal further right never moves it; so all of them are judged first
  // and then taken out of every line in one pass.
  std::array<bool, LastSqueezedUnitColumn + 1> remove{};
  bool any_removed = false;
  for (std::size_t column = LastSqueezedUnitColumn; column >= FirstUnitColumn; --column) {
    remove[column] = ColumnIsBlankIn(lines, column);
    any_removed = any_removed || remove[column];
  }
  if (any_removed) {
    for (WindowLine& line : lines) {
      char* chars = line.Data();
      const std::size_t length = line.Length();
      std::size_t kept = FirstUnitColumn - 1;
      for (std::size_t column = FirstUnitColumn; column <= LastSqueezedUnitColumn; ++column) {
        if (column <= length && !remove[column]) chars[kept++] = chars[column - 1];
      }
      if (length > LastSqueezedUnitColumn) {
        std::copy(chars + LastSqueezedUnitColumn, chars + length, chars + kept);
        kept += length - LastSqueezedUnitColumn;
      }
      line.SetLength(kept);
      PadText(line, BlankLine.View(), LineWidth);
    }
  }

  // The front: removing column 1 while it is blank, all at once. When every
  // column of every line is blank this ends with lines of 79 blanks.
  const std::size_t front = LeadingBlankColumns(lines);
  if (front > 0) {
    for (WindowLine& line : lines) {
      DeleteText(line, 1, front);
      PadText(line, BlankLine.View(), LineWidth);
    }
  }
}

template <std::size_t N>
void AppendWholeNumber(ShortText<N>& text, double whole) {
  char digits[320];
  std::to_chars_result written{};
  if (whole < 1e18) {
    written = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(whole));
  } else {
    written = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
  }
  text.Append(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

}  // namespace

ShortText<79> FractionText(double q) {
  if (!(q > 0)) return {};
  double whole = std::trunc(q);
  const std::int64_t billionths = std::llround((q - whole) * Billion);
  std::string_view fraction;
  for (const FractionRow& row : FractionTable) {
    if (billionths > row.Above) {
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

ShortText<79> FormatIngredientLine(const ParsedIngredient& p) {
  ShortText<79> quantity;
  if (p.Quantity > 0) quantity = FractionText(p.Quantity);

  ShortText<79> line;
  for (std::size_t i = quantity.Length(); i < QuantityWidth; ++i) line.Append(' ');
  line.Append(quantity.View());
  line.Append("  ");
  line.Append(p.Unit.View());
  while (line.Length() < TextColumn - 1) line.Append(' ');
  line.Append(p.Text.View());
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
  for (std::size_t first = 0; first < lines.size(); first += group_size) {
    const std::span<WindowLine> group =
        lines.subspan(first, std::min(group_size, lines.size() - first));
    ClearWindow(IngredientsWindow);
    std::copy(group.begin(), group.end(), IngredientsWindow.Buffer.begin());
    NormaliseIngredients(IngredientsWindow);
    std::copy_n(IngredientsWindow.Buffer.begin(), group.size(), group.begin());
  }
}

}  // namespace recipelib
