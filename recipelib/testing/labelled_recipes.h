// Test-only: real-looking recipes written in code page 437, Windows-1252,
// Latin-1 and Mac Roman, each with the encoding it is written in, for the
// end-to-end tests of the encoding each converter decides. Their texts are
// kept in UTF-8, which every converter reads right, so that a recipe
// written in its own encoding must convert exactly as its UTF-8 form does.
#ifndef RECIPELIB_TESTING_LABELLED_RECIPES_H_
#define RECIPELIB_TESTING_LABELLED_RECIPES_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/character_folding.h"

namespace recipelib::testing {

struct LabelledIngredient {
  std::string Amount;
  std::string Unit;  // a Meal-Master unit code
  std::string Text;
};

struct LabelledRecipe {
  std::string_view Name;      // the --encoding name of its encoding
  ByteReading Encoding;       // Cp437, Windows1252 or MacRoman
  std::string Title;          // in UTF-8, as are the lines below
  std::vector<LabelledIngredient> Ingredients;
  std::vector<std::string> Preparation;
};

// The labelled recipes: one in code page 437, one in Windows-1252, one in
// Latin-1 (the bytes 0xA0 to 0xFF of Windows-1252) and one in Mac Roman.
std::span<const LabelledRecipe> LabelledRecipes();

// `utf8` written in `encoding`: each character beyond ASCII as its byte
// there. A character the encoding has no byte for fails the test.
std::string EncodedAs(std::string_view utf8, ByteReading encoding);

// Each of `lines` EncodedAs `encoding`.
std::vector<std::string> EncodedLines(const std::vector<std::string>& lines,
                                      ByteReading encoding);

// Puts a RECIPE.TXT holding "old" in `dir` (which holds the program's
// sources), runs `program` there with `arguments` that name an unknown
// encoding or none, and expects the usage line that names the choices,
// exit code 2 and RECIPE.TXT left as it was.
void ExpectUnknownEncodingTouchesNoFile(const std::string& program, const std::string& dir,
                                        const std::vector<std::string>& arguments);

}  // namespace recipelib::testing

#endif  // RECIPELIB_TESTING_LABELLED_RECIPES_H_
