/*
 * Holds sample recipes as UTF-8 and rewrites their text in single-byte encodings. The encoder
 * decodes one code point at a time and searches the upper 128 byte values for the one
 * ByteCharacter reads as that character, so the reading table also serves for writing and no
 * second table has to be kept in step. The last function stands apart: it runs a program with a
 * bad encoding choice and checks that nothing changed.
 */
#include "recipelib/testing/labelled_recipes.h"

#include <gtest/gtest.h>

#include "recipelib/encoding_option.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::testing {

namespace {

// Built at the first call and kept until the program ends, so the spans handed out stay valid.
const std::vector<LabelledRecipe>& Recipes() {
  static const std::vector<LabelledRecipe> recipes = {
      {"cp437",
       ByteReading::Cp437,
       "Cr\u00EApes \u00E0 la Fran\u00E7aise",
       {{"1\u00BD", "c", "Flour"},
        {"3", "", "Eggs, beaten"},
        {"\u00BC", "c", "Cr\u00E8me fra\u00EEche"},
        {"1", "ts", "Jalape\u00F1o, minced"}},
       {"  Heat the pan to 190\u00B0C; pour \u00BC c batter for each cr\u00EApe.",
        "  \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500",
        "  \u00DCber-gut: with M\u00FCsli, K\u00E4se und Br\u00F6tchen.",
        "  \u2554\u2550\u2550\u2550\u2550\u2557", "  \u2551 Tip \u2551",
        "  \u255A\u2550\u2550\u2550\u2550\u255D"}},
      {"cp1252",
       ByteReading::Windows1252,
       "Grandma\u2019s \u201CBest\u201D Pecan Pie",
       {{"1\u00BD", "c", "Sugar"},
        {"8", "oz", "Cool Whip\u00AE Lite"},
        {"2", "tb", "Cr\u00E8me fra\u00EEche"},
        {"\u00BC", "ts", "Salt \u2013 fine"}},
       {"  Don\u2019t overbake \u2014 it\u2019s done at 180 \u00B0C.",
        "  Cut into 2 \u00D7 3 cm bars\u2026 and enjoy!",
        "  Sm\u00F8rrebr\u00F8d and \u0152ufs \u00E0 la neige \u00A9 1998."}},
      {"latin1",
       ByteReading::Windows1252,
       "Jalape\u00F1o Poppers \u00ABOl\u00E9\u00BB",
       {{"\u00BD", "c", "Queso a\u00F1ejo"},
        {"12", "", "Jalape\u00F1os"},
        {"1", "ts", "Aj\u00ED amarillo"}},
       {"  Roast at 375\u00BA for 20 minutes.",
        "  Serve with cr\u00E8me fra\u00EEche, \u00A1buen provecho!"}},
      {"macroman",
       ByteReading::MacRoman,
       "Caf\u00E9 au Lait Mousse",
       {{"2", "c", "Cr\u00E8me fra\u00EEche"},
        {"1", "tb", "Gruy\u00E8re, grated"},
        {"3", "oz", "Chocolate \u2013 dark"}},
       {"  Heat the milk to 180\u00B0F; don\u2019t let it boil.",
        "  Fold in the \u201Ccr\u00E8me\u201D gently \u2014 serve in coupes.",
        "  Bon app\u00E9tit! \u2022 Serves 4"}},
  };
  return recipes;
}

// The code point at `at` of `utf8` and its length in bytes.
char32_t NextCharacter(std::string_view utf8, std::size_t& at) {
  const auto b = static_cast<unsigned char>(utf8[at]);
  // The lead byte alone gives the length. The text must be valid UTF-8 and at must stand on a lead
  // byte; neither is checked.
  std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // The shift leaves the lead byte's payload bits: for C3 A9, C3 & 1F is 3, and the loop makes (3
  // << 6) | 29 = E9, all in hex.
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
  }
  at += length;
  return c;
}

}  // namespace

std::span<const LabelledRecipe> LabelledRecipes() { return Recipes(); }

std::string EncodedAs(std::string_view utf8, ByteReading encoding) {
  std::string encoded;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t c = NextCharacter(utf8, at);
    if (c < 0x80) {
      encoded += static_cast<char>(c);
      continue;
    }
    int byte = 0x80;
    while (byte <= 0xFF && ByteCharacter(encoding, static_cast<unsigned char>(byte)) != c) ++byte;
    if (byte > 0xFF) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " has no byte";
      encoded += '?';
      continue;
    }
    encoded += static_cast<char>(byte);
  }
  return encoded;
}

std::vector<std::string> EncodedLines(const std::vector<std::string>& lines,
                                      ByteReading encoding) {
  std::vector<std::string> encoded;
  for (const std::string& line : lines) encoded.push_back(EncodedAs(line, encoding));
  return encoded;
}

void ExpectUnknownEncodingTouchesNoFile(const std::string& program, const std::string& dir,
                                        const std::vector<std::string>& arguments) {
  WriteFileBytes(dir + "/RECIPE.TXT", "old");
  // The answer Y is supplied so that a program that wrongly went on to the question would replace
  // the old file and be noticed.
  const RunResult run = RunProgram(program, arguments, dir, "Y");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, std::string(EncodingUsageLine) + "\n");
  EXPECT_EQ(ReadFileBytes(dir + "/RECIPE.TXT"), "old");
}

}  // namespace recipelib::testing
