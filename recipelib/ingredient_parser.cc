#include "recipelib/ingredient_parser.h"

#include <cstddef>
#include <cstdint>

#include "recipelib/measurement_table.h"
#include "recipelib/text_windows.h"

namespace recipelib {
namespace {

// The most characters a quantity text may take from the front of a line.
constexpr std::size_t QuantityCapacity = 12;

// The capacity of the whole part, the fraction part, the numerator and the
// denominator of a mixed fraction.
constexpr std::size_t FractionPartCapacity = 8;

// An unreadable or missing denominator: it makes the fraction tiny.
constexpr double UnreadableDenominator = 999;

// The blank and "." to "9" in character-code order: ".", "/" and the digits.
constexpr bool IsQuantityCharacter(char c) { return c == ' ' || (c >= '.' && c <= '9'); }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct NumberReading {
  double Value = 0;
  bool Readable = false;
};

std::string_view SkipLeadingBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  return text.substr(first);
}

// Digits with at most one decimal point, after leading blanks: "12", "1.5",
// ".5" and "5." are readable, "." alone reads as 0; "2 3", "1.2.3" and the
// empty text are not. The texts read here hold at most 12 characters, so
// the digits make an exact whole number and one division by a power of ten
// gives the nearest value.
NumberReading ReadDecimal(std::string_view text) {
  const std::string_view rest = SkipLeadingBlanks(text);
  if (rest.empty()) return {};
  std::int64_t digits = 0;
  double scale = 1;
  bool seen_point = false;
  for (const char c : rest) {
    if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (IsDigit(c)) {
      digits = digits * 10 + (c - '0');
      if (seen_point) scale *= 10;
    } else {
      return {};
    }
  }
  return {.Value = static_cast<double>(digits) / scale, .Readable = true};
}

// Digits only, after leading blanks: "3" and " 4" are readable; "1.5",
// "2 3", "2/3" and the empty text are not.
NumberReading ReadWholeNumber(std::string_view text) {
  const std::string_view rest = SkipLeadingBlanks(text);
  if (rest.empty()) return {};
  double value = 0;
  for (const char c : rest) {
    if (!IsDigit(c)) return {};
    value = value * 10 + (c - '0');
  }
  return {.Value = value, .Readable = true};
}

// The first word of `line`: its characters before the first blank, or empty
// when it holds no blank.
std::string_view FirstWord(const ShortText<79>& line) {
  const std::size_t blank = FindText(line, " ");
  return blank == 0 ? std::string_view() : line.View().substr(0, blank - 1);
}

// Whole-word comparisons that look at the length and the first character
// before the rest, since most table names fail there.
constexpr bool IsName(std::string_view word, std::string_view name) {
  return word.size() == name.size() && (name.empty() || word[0] == name[0]) && word == name;
}
constexpr bool IsPluralOf(std::string_view word, std::string_view name) {
  return word.size() == name.size() + 1 && word.back() == 's' &&
         IsName(word.substr(0, name.size()), name);
}

// The longest word that can be a unit: a full name, its "s" and a full stop.
constexpr std::size_t LongestUnitWord = 8 + 2;

// Takes the unit off the front of `line` into `unit` when the first word is
// a table name with "s" or else a table name; a name with "s" anywhere in
// the table wins over a name alone. A word with a full stop right behind it
// is matched without it, and the full stop goes with the unit.
void TakeUnit(ShortText<79>& line, ShortText<8>& unit) {
  const std::string_view word = FirstWord(line);
  // An empty word could only equal an empty name, which takes nothing off.
  if (word.empty() || word.size() > LongestUnitWord) return;
  const bool has_stop = word.size() > 1 && word.back() == '.';
  const std::string_view stripped = has_stop ? word.substr(0, word.size() - 1) : std::string_view();
  const std::size_t used = MeasurementTable.UsedCount;

  // One walk over the table looks for both forms: the first name with "s"
  // ends it, the first name alone is kept in case none comes.
  std::size_t plural_slot = 0;
  std::size_t singular_slot = 0;
  for (std::size_t slot = 1; slot <= used && plural_slot == 0; ++slot) {
    const std::string_view name = MeasurementTable.Slots.At(slot).UnitName.View();
    if (IsPluralOf(word, name) || (has_stop && IsPluralOf(stripped, name))) {
      plural_slot = slot;
    } else if (singular_slot == 0 && (IsName(word, name) || (has_stop && IsName(stripped, name)))) {
      singular_slot = slot;
    }
  }
  if (plural_slot != 0) {
    unit = MeasurementTable.Slots.At(plural_slot).UnitName;
    unit.Append('s');
  } else if (singular_slot != 0) {
    unit = MeasurementTable.Slots.At(singular_slot).UnitName;
  } else {
    return;
  }
  // The unit, with its "s" and its full stop, is the whole first word.
  DeleteText(line, 1, word.size());
  TrimLeadingSpaces(line);
}

}  // namespace

QuantityClass ClassifyQuantity(std::string_view text) {
  const std::string_view first = text.substr(0, 79);
  if (ContainsText(first, "/")) return QuantityClass::FractionQuantity;
  if (ContainsText(first, ".")) return QuantityClass::DecimalQuantity;
  if (!first.empty()) return QuantityClass::WholeQuantity;
  return QuantityClass::NoQuantity;
}

FractionReading ReadFraction(std::string_view text) {
  ShortText<FractionPartCapacity> whole_part;
  ShortText<FractionPartCapacity> fraction_part;
  const std::size_t blank = FindText(text, " ");
  if (blank != 0) {
    whole_part = text.substr(0, blank - 1);
    fraction_part = text.substr(blank);
  } else {
    fraction_part = text;
  }

  ShortText<FractionPartCapacity> numerator;
  ShortText<FractionPartCapacity> denominator;
  const std::size_t slash = FindText(fraction_part, "/");
  if (slash != 0) {
    numerator = SubText(fraction_part, 1, slash - 1);
    denominator = SubText(fraction_part, slash + 1, FractionPartCapacity);
  } else {
    denominator = fraction_part;
  }

  const NumberReading whole = ReadDecimal(whole_part.View());
  const NumberReading n = ReadWholeNumber(numerator.View());
  const NumberReading d = ReadWholeNumber(denominator.View());
  // Without a numerator there is nothing to take a part of, and nothing can
  // be divided into no parts: such a fraction has no value.
  if (!n.Readable) return {};
  const double d_value = d.Readable ? d.Value : UnreadableDenominator;
  if (d_value == 0) return {};
  const double whole_value = whole.Readable ? whole.Value : 0;
  return {.Value = whole_value + n.Value / d_value, .HasValue = true};
}

double ParseFraction(std::string_view text) { return ReadFraction(text).Value; }

ParsedIngredient ParseIngredientLine(const ShortText<79>& line) {
  ParsedIngredient result;

  // One pass collapses every run of blanks into one blank and drops the
  // leading blanks. The trailing blanks can be left out at once: they would
  // collapse into one blank, and the padding that follows adds it back.
  std::string_view source = line.View();
  const std::size_t last = source.find_last_not_of(' ');
  source = last == std::string_view::npos ? std::string_view() : source.substr(0, last + 1);
  ShortText<79> rest;
  char* kept = rest.Data();
  std::size_t length = 0;
  bool after_blank = true;  // so that leading blanks go too
  for (const char c : source) {
    if (c == ' ') {
      if (after_blank) continue;
      after_blank = true;
    } else {
      after_blank = false;
    }
    kept[length++] = c;
  }
  rest.SetLength(length);
  PadText(rest, BlankLine.View(), 79);

  std::size_t collected = 0;
  while (collected < QuantityCapacity && collected < rest.Length() &&
         IsQuantityCharacter(rest.At(collected + 1))) {
    ++collected;
  }
  ShortText<QuantityCapacity> quantity_text = SubText(rest, 1, collected);
  TrimSpaces(quantity_text);

  bool unreadable = false;
  switch (ClassifyQuantity(quantity_text.View())) {
    case QuantityClass::NoQuantity:
      break;
    case QuantityClass::FractionQuantity: {
      const FractionReading fraction = ReadFraction(quantity_text.View());
      result.Quantity = fraction.Value;
      unreadable = !fraction.HasValue;
      break;
    }
    case QuantityClass::DecimalQuantity:
    case QuantityClass::WholeQuantity: {
      const NumberReading number = ReadDecimal(quantity_text.View());
      result.Quantity = number.Value;
      unreadable = !number.Readable;
      break;
    }
  }
  if (unreadable || result.Quantity > QuantityLimit) {
    // The quantity text stays in the line as it stood, with the blank that
    // parted it from the rest.
    result.Quantity = 0;
  } else {
    DeleteText(rest, 1, collected);
  }

  TakeUnit(rest, result.Unit);

  result.Text = rest;
  PadText(result.Text, BlankLine.View(), 79);
  return result;
}

}  // namespace recipelib
