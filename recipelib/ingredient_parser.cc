#include "recipelib/ingredient_parser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "recipelib/byte_blocks.h"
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
  // The value exactly: Digits divided by Scale, a power of ten.
  std::int64_t Digits = 0;
  std::int64_t Scale = 1;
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
  std::int64_t scale = 1;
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
  return {.Value = static_cast<double>(digits) / static_cast<double>(scale),
          .Readable = true,
          .Digits = digits,
          .Scale = scale};
}

// Digits only, after leading blanks: "3" and " 4" are readable; "1.5",
// "2 3", "2/3" and the empty text are not.
NumberReading ReadWholeNumber(std::string_view text) {
  const std::string_view rest = SkipLeadingBlanks(text);
  if (rest.empty()) return {};
  double value = 0;
  std::int64_t digits = 0;
  for (const char c : rest) {
    if (!IsDigit(c)) return {};
    value = value * 10 + (c - '0');
    digits = digits * 10 + (c - '0');
  }
  return {.Value = value, .Readable = true, .Digits = digits};
}

// The measurement table looked up by a name's length and first character:
// for each such pair, the slots 1 to UsedCount that hold a name of that
// length beginning with that character, in slot order, so the first name
// that matches in a bucket is the first in the table. It remembers the
// table it was built from, so a changed table is looked up afresh.
constexpr std::size_t LongestUnitName = 8;
// The longest word that can be a unit: a full name, its "s" and a full stop.
constexpr std::size_t LongestUnitWord = LongestUnitName + 2;
constexpr std::size_t BucketCount = (LongestUnitName + 1) * 256;
struct UnitLookupTable {
  MeasurementTableType Source;  // the table as it stood when this was built
  bool Built = false;
  std::array<std::uint8_t, BucketCount + 1> BucketStart{};  // into Slots
  std::array<std::uint8_t, 75> Slots{};
  // For each first character, bit n set when a name of n characters begins
  // with it; and whether an empty name is in use, which any word ending in
  // "s" could name with its "s".
  std::array<std::uint16_t, 256> LengthsByFirst{};
  bool HasEmptyName = false;
};
static_assert(std::is_trivially_copyable_v<MeasurementTableType>);
static_assert(sizeof(UnitLookupTable::Slots) == MeasurementTableType{}.Slots.Size());

UnitLookupTable UnitLookup;

// The empty name has a bucket of its own, apart from names that begin with
// character 0.
constexpr std::size_t BucketOf(std::string_view name) {
  return name.size() * 256 + (name.empty() ? 0 : static_cast<unsigned char>(name[0]));
}

// The words that UnitNamedBy looked up last, with the unit each names:
// a file's columns repeat a few unit words. Emptied whenever the lookup is
// built, since what a word names depends on the table.
struct NamedUnit {
  std::uint64_t Key = 0;  // ShortTextKey of the word
  std::uint8_t Length = 0;  // of the word; 0 for a free entry
  ShortText<8> Unit;
};
std::array<NamedUnit, 64> NamedUnits;

std::uint64_t unit_lookup_builds = 0;

void BuildUnitLookup() {
  ++unit_lookup_builds;
  NamedUnits = {};
  std::memcpy(&UnitLookup.Source, &MeasurementTable, sizeof MeasurementTable);
  UnitLookup.Built = true;
  const std::size_t used = MeasurementTable.UsedCount;
  // Count the names of each bucket, turn the counts into starts, then place
  // the slots in table order.
  std::array<std::uint8_t, BucketCount + 1> next{};
  for (std::size_t slot = 1; slot <= used; ++slot) {
    ++next[BucketOf(MeasurementTable.Slots.At(slot).UnitName.View()) + 1];
  }
  for (std::size_t bucket = 1; bucket <= BucketCount; ++bucket) next[bucket] += next[bucket - 1];
  UnitLookup.BucketStart = next;
  for (std::size_t slot = 1; slot <= used; ++slot) {
    const std::size_t bucket = BucketOf(MeasurementTable.Slots.At(slot).UnitName.View());
    UnitLookup.Slots[next[bucket]++] = static_cast<std::uint8_t>(slot);
  }
  UnitLookup.LengthsByFirst = {};
  UnitLookup.HasEmptyName = false;
  for (std::size_t slot = 1; slot <= used; ++slot) {
    const std::string_view name = MeasurementTable.Slots.At(slot).UnitName.View();
    if (name.empty()) {
      UnitLookup.HasEmptyName = true;
    } else {
      UnitLookup.LengthsByFirst[static_cast<unsigned char>(name[0])] |=
          static_cast<std::uint16_t>(1u << name.size());
    }
  }
}

}  // namespace

bool MayNameUnit(std::string_view word) {
  if (word.empty() || word.size() > LongestUnitWord) return false;
  if (UnitLookup.HasEmptyName) return true;
  const std::size_t n = word.size();
  const unsigned lengths = 7u << n >> 2;  // bits n - 2 to n (those above 0)
  return (UnitLookup.LengthsByFirst[static_cast<unsigned char>(word[0])] & lengths) != 0;
}

namespace {

// The first slot of 1 to UsedCount whose name is `name` exactly, or 0.
std::size_t FirstSlotNamed(std::string_view name) {
  if (name.size() > LongestUnitName) return 0;
  const std::size_t bucket = BucketOf(name);
  // Every name of the bucket has the length and the first character of
  // `name`: the rest is compared here, a few characters at most.
  for (std::size_t i = UnitLookup.BucketStart[bucket]; i < UnitLookup.BucketStart[bucket + 1]; ++i) {
    const std::size_t slot = UnitLookup.Slots[i];
    const std::string_view unit_name = MeasurementTable.Slots.At(slot).UnitName.View();
    std::size_t same = 1;
    while (same < name.size() && unit_name[same] == name[same]) ++same;
    if (same >= name.size()) return slot;
  }
  return 0;
}

// The lower of two slot numbers, 0 standing for none.
constexpr std::size_t EarlierSlot(std::size_t a, std::size_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

// `word` without its last character when that is `last`, else nothing.
constexpr std::string_view WithoutLast(std::string_view word, char last) {
  return !word.empty() && word.back() == last ? word.substr(0, word.size() - 1) : std::string_view();
}


// The unit that `word`, the first word of a line, names: a table name with
// "s" or else a table name; a name with "s" anywhere in the table wins over
// a name alone, and the first slot wins among equal names. A word with a
// full stop right behind it is matched without it too. Empty when it names
// none.
ShortText<8> UnitOfWord(std::string_view word) {
  // An empty word could only equal an empty name, which takes nothing off.
  if (word.empty() || word.size() > LongestUnitWord) return {};
  const bool has_stop = word.size() > 1 && word.back() == '.';
  const std::string_view stripped = has_stop ? word.substr(0, word.size() - 1) : std::string_view();

  // A name with "s" equals the word when the name is the word without its
  // final "s". The word alone never ends in "s" as well as in a full stop,
  // so each form is looked up only when it can match.
  std::size_t plural_slot = 0;
  if (word.back() == 's') plural_slot = FirstSlotNamed(WithoutLast(word, 's'));
  if (has_stop && stripped.back() == 's') {
    plural_slot = EarlierSlot(plural_slot, FirstSlotNamed(WithoutLast(stripped, 's')));
  }
  if (plural_slot != 0) {
    ShortText<8> unit = MeasurementTable.Slots.At(plural_slot).UnitName;
    unit.Append('s');
    return unit;
  }
  std::size_t singular_slot = FirstSlotNamed(word);
  if (has_stop) singular_slot = EarlierSlot(singular_slot, FirstSlotNamed(stripped));
  if (singular_slot != 0) return MeasurementTable.Slots.At(singular_slot).UnitName;
  return {};
}


// Copies `text` into `kept` with every run of blanks made one blank and the
// leading and trailing blanks left out; returns the number of characters
// kept. `kept` has room for text.size() characters.
std::size_t CollapseBlanks(std::string_view text, char* kept) {
  constexpr unsigned AllBlanks = (1u << BlockSize) - 1;
  // Trailing blanks first, sixteen at a time: padded lines end in many. In
  // the last block that is not all blanks, the last character that is not a
  // blank ends the text.
  const char* chars = text.data();
  std::size_t end = text.size();
  while (end >= BlockSize && BytesEqualMask(LoadBlock(chars + end - BlockSize), ' ') == AllBlanks) {
    end -= BlockSize;
  }
  if (end >= BlockSize) {
    const unsigned others = ~BytesEqualMask(LoadBlock(chars + end - BlockSize), ' ') & AllBlanks;
    end = end - BlockSize + static_cast<std::size_t>(std::bit_width(others));
  } else if (text.size() >= BlockSize) {
    // The first block holds the rest.
    const unsigned others = ~BytesEqualMask(LoadBlock(chars), ' ') & ((1u << end) - 1);
    end = static_cast<std::size_t>(std::bit_width(others));
  } else {
    while (end > 0 && chars[end - 1] == ' ') --end;
  }
  // Leading blanks likewise: a line laid out in columns begins with many.
  std::size_t i = 0;
  while (end - i >= BlockSize && BytesEqualMask(LoadBlock(chars + i), ' ') == AllBlanks) {
    i += BlockSize;
  }
  if (end - i >= BlockSize) {
    const unsigned others = ~BytesEqualMask(LoadBlock(chars + i), ' ') & AllBlanks;
    i += static_cast<std::size_t>(std::countr_zero(others));
  } else {
    while (i < end && chars[i] == ' ') ++i;
  }

  // A block of sixteen characters in which no blank follows a blank is
  // copied as it stands. In the others each character is written, and a
  // blank after a blank is then written over by the next one.
  std::size_t length = 0;
  unsigned after_blank = 0;  // 1 when the character before the block is a blank
  while (end - i >= BlockSize) {
    const unsigned blanks = BytesEqualMask(LoadBlock(chars + i), ' ');
    const unsigned dropped = blanks & ((blanks << 1) | after_blank);
    if (dropped == 0) {
      std::memcpy(kept + length, chars + i, BlockSize);
      length += BlockSize;
    } else {
      for (std::size_t k = 0; k < BlockSize; ++k) {
        kept[length] = chars[i + k];
        length += ((dropped >> k) & 1) ^ 1;
      }
    }
    after_blank = (blanks >> (BlockSize - 1)) & 1;
    i += BlockSize;
  }
  // The rest, shorter than a block, is copied whole when no blank in it
  // follows a blank: it is judged in the block that ends where it ends, or
  // in the text's first block.
  const std::size_t rest = end - i;
  if (rest > 0 && text.size() >= BlockSize) {
    const std::size_t from = end >= BlockSize ? end - BlockSize : 0;
    const unsigned blanks =
        (BytesEqualMask(LoadBlock(chars + from), ' ') >> (i - from)) & ((1u << rest) - 1);
    if ((blanks & ((blanks << 1) | after_blank)) == 0) {
      std::memcpy(kept + length, chars + i, rest);
      return length + rest;
    }
  }
  for (; i < end; ++i) {
    const unsigned blank = chars[i] == ' ' ? 1 : 0;
    kept[length] = chars[i];
    length += (blank & after_blank) ^ 1;
    after_blank = blank;
  }
  return length;
}

// The quantity text `text` (trimmed, at most 12 quantity characters; a
// fraction when `has_slash`) read as ReadIngredientLine reads the quantity it
// collects.
QuantityReading ReadQuantity(std::string_view text, bool has_slash) {
  QuantityReading quantity;
  if (has_slash) {
    const FractionReading fraction = ReadFraction(text);
    quantity = {.Value = fraction.Value, .Exact = fraction.Exact, .Readable = fraction.HasValue};
  } else if (!text.empty()) {
    const NumberReading number = ReadDecimal(text);
    quantity = {.Value = number.Value,
                .Exact = {.Numerator = number.Digits, .Denominator = number.Scale},
                .Readable = number.Readable};
  } else {
    quantity.Readable = true;
  }
  if (!quantity.Readable || quantity.Value > QuantityLimit) return {};
  return quantity;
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
  // Each part keeps at most 8 characters, as a text of that capacity would.
  // The texts are a few characters long: plain loops find the blank and the
  // "/" sooner than a library search.
  std::string_view whole_part;
  std::string_view fraction_part = text;
  std::size_t blank = 0;
  while (blank < text.size() && text[blank] != ' ') ++blank;
  if (blank < text.size()) {
    whole_part = text.substr(0, blank);
    fraction_part = text.substr(blank + 1);
  }
  whole_part = whole_part.substr(0, FractionPartCapacity);
  fraction_part = fraction_part.substr(0, FractionPartCapacity);

  std::string_view numerator;
  std::string_view denominator = fraction_part;
  std::size_t slash = 0;
  while (slash < fraction_part.size() && fraction_part[slash] != '/') ++slash;
  if (slash < fraction_part.size()) {
    numerator = fraction_part.substr(0, slash);
    denominator = fraction_part.substr(slash + 1);
  }

  const NumberReading whole = ReadDecimal(whole_part);
  const NumberReading n = ReadWholeNumber(numerator);
  const NumberReading d = ReadWholeNumber(denominator);
  // Without a numerator there is nothing to take a part of, and nothing can
  // be divided into no parts: such a fraction has no value.
  if (!n.Readable) return {};
  const double d_value = d.Readable ? d.Value : UnreadableDenominator;
  if (d_value == 0) return {};
  const double whole_value = whole.Readable ? whole.Value : 0;
  // The same value exactly: whole digits / scale + n / d over one common
  // denominator. Each part has at most 8 characters, so nothing overflows.
  const std::int64_t d_exact =
      d.Readable ? d.Digits : static_cast<std::int64_t>(UnreadableDenominator);
  const std::int64_t whole_digits = whole.Readable ? whole.Digits : 0;
  const std::int64_t whole_scale = whole.Readable ? whole.Scale : 1;
  const ExactQuantity exact = {.Numerator = whole_digits * d_exact + n.Digits * whole_scale,
                               .Denominator = whole_scale * d_exact};
  return {.Value = whole_value + n.Value / d_value, .HasValue = true, .Exact = exact};
}

double ParseFraction(std::string_view text) { return ReadFraction(text).Value; }

ParsedIngredient ParseIngredientLine(const ShortText<79>& line) {
  PrepareUnitLookup();
  IngredientReading reading;
  ReadIngredientLine(line, reading);
  ParsedIngredient result;
  result.Quantity = reading.Quantity;
  result.Unit = reading.Unit;
  result.Text = IngredientText(reading);
  PadText(result.Text, BlankLine.View(), 79);
  return result;
}

std::string_view IngredientText(const IngredientReading& reading) {
  const std::string_view line = reading.Line.View();
  return line.substr(std::min(reading.TextStart, line.size()));
}

void PrepareUnitLookup() {
  if (UnitLookup.Built &&
      std::memcmp(&UnitLookup.Source, &MeasurementTable, sizeof MeasurementTable) == 0) {
    return;
  }
  BuildUnitLookup();
}

ShortText<8> UnitNamedBy(std::string_view word) {
  if (word.empty() || word.size() > 8) return UnitOfWord(word);
  const std::uint64_t key = ShortTextKey(word);
  NamedUnit& entry = NamedUnits[((key + word.size()) * 0x9E3779B97F4A7C15) >> 58];
  if (entry.Key != key || entry.Length != word.size()) {
    entry.Unit = UnitOfWord(word);
    entry.Key = key;
    entry.Length = static_cast<std::uint8_t>(word.size());
  }
  return entry.Unit;
}

std::uint64_t UnitLookupBuilds() { return unit_lookup_builds; }

QuantityReading ReadQuantityText(std::string_view text) {
  if (text.size() > QuantityCapacity) return {};
  bool has_slash = false;
  for (const char c : text) {
    if (!IsQuantityCharacter(c)) return {};
    has_slash = has_slash || c == '/';
  }
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return ReadQuantity(text.substr(first, end - first), has_slash);
}

void ReadIngredientLine(const ShortText<79>& line, IngredientReading& reading) {
  // The line L that the parse works on is the collapsed line padded with
  // blanks to 79 characters. Its blanks past the collapsed characters are
  // not written out: every step below treats a position past Line's end as
  // a blank.
  const std::size_t length = CollapseBlanks(line.View(), reading.Line.Data());
  reading.Line.SetLength(length);
  const char* chars = reading.Line.Data();
  constexpr std::size_t Width = 79;

  // The quantity: the first characters of L that are quantity characters,
  // at most 12. A quantity that reaches the end of the collapsed line goes
  // on through the padding blanks up to 12 characters. Its text, trimmed,
  // is the part up to its last non-blank; L has no leading blank.
  std::size_t collected = 0;
  std::size_t quantity_end = 0;
  bool has_slash = false;
  bool has_point = false;
  const std::size_t looked_at = std::min(length, QuantityCapacity);
  while (collected < looked_at && IsQuantityCharacter(chars[collected])) {
    const char c = chars[collected++];
    if (c != ' ') quantity_end = collected;
    has_slash = has_slash || c == '/';
    has_point = has_point || c == '.';
  }
  if (collected == length) collected = QuantityCapacity;
  const std::string_view quantity_text(chars, quantity_end);

  const QuantityReading quantity = ReadQuantity(quantity_text, has_slash);
  reading.Quantity = quantity.Value;
  reading.Exact = quantity.Exact;
  reading.QuantityLength = quantity_end;
  std::size_t start = collected;
  if (!quantity.Readable) {
    // The quantity text stays in the line as it stood, with the blank that
    // parted it from the rest.
    reading.QuantityLength = 0;
    start = 0;
  }

  // The first word: the characters from `start` up to the next blank of L,
  // empty when L holds none from there (only a full 79 characters can
  // lack the padding blank).
  // A word longer than any unit word is no unit, so the search for its end
  // stops one character past that length.
  std::string_view word;
  if (start < length) {
    const std::size_t rest = length - start;
    const std::size_t looked = std::min(rest, LongestUnitWord + 1);
    std::size_t end = 0;
    while (end < looked && chars[start + end] != ' ') ++end;
    if (end < looked || (end == rest && length < Width)) word = std::string_view(chars + start, end);
  }
  reading.Unit = UnitNamedBy(word);
  if (!reading.Unit.Empty()) {
    // The unit, with its "s" and its full stop, is the whole first word;
    // the blanks behind it go with it.
    start += word.size();
    while (start < length && chars[start] == ' ') ++start;
  }
  reading.TextStart = start;
}

}  // namespace recipelib
