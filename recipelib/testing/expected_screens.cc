/*
 * Builds the console texts as plain strings, so that a test can compare a program's output with
 * them byte for byte. ExpectedBanner and ExpectedSummary both frame their text with ExpectedRule,
 * and Cell pads the banner's columns. The program kind selects the product name, the column width
 * and the number of line ends.
 */
#include "recipelib/testing/expected_screens.h"

namespace recipelib::testing {
namespace {

// Pads but does not cut: a text longer than width comes back whole. Cell("Version 1.1", 40) adds
// 29 blanks.
std::string Cell(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ExpectedRule() {
  std::string rule;
  // Each pass adds one character of three bytes, so the rule is 210 bytes long.
  for (int i = 0; i < 70; ++i) rule += "\xE2\x95\x90";
  return rule;
}

std::string ExpectedBanner(ProgramKind program) {
  std::string product = "Compu-Chef";
  std::size_t width = 24;
  std::string version_cell;
  std::string closing = "\n\n\n";
  switch (program) {
    case ProgramKind::Chef:
      version_cell = Cell(product, width);
      break;
    case ProgramKind::Master:
      product = "Meal-Master";
      width = 18;
      version_cell = Cell(product, width);
      break;
    case ProgramKind::Book:
      product = "Edna's Cook Book";
      width = 22;
      // At 16 characters it ends 6 short of the 22 that the cells below it fill.
      version_cell = product;  // the product name stands unfilled
      closing = "\n";
      break;
  }
  return "\n\nMealwright Conversion Utility for " + product + "\n\n" + ExpectedRule() + "\n" +
         Cell("Version 1.1", 40) + version_cell + "\n" +
         Cell("Mealwright conversion utilities", 40) + Cell("Source format", width) + "\n" +
         Cell("Free to use, provided as is", 40) + Cell("rights belong to", width) + "\n" +
         Cell("without warranty of any kind", 40) + Cell("their owners", width) + "\n" +
         ExpectedRule() + "\n" + closing;
}

std::string ExpectedQuestion(long long count, char answer) {
  return "\n    Start conversion of " + std::to_string(count) + " recipes?  [Y/N]  " + answer +
         "\n\n";
}

std::string ExpectedSummary(ProgramKind program) {
  const std::string body =
      "Recipes converted to Mealwright ASCII format           \n"
      "\n"
      "MEALWRIT.TXT is the new text file                      \n"
      "\n"
      "Steps for completion of conversion:                    \n"
      "\n"
      "     1. Edit RECIPE.TXT for corrections                 \n"
      "     2. Run CONVERT.EXE                                 \n"
      "\n";
  // The line ends add up to 1 + 2 + 9 + 3 = 15 in general and 3 + 1 + 9 + 4 = 17 for Book, the 9
  // being those of body.
  const bool book = program == ProgramKind::Book;
  std::string summary(book ? "\n\n\n" : "\n");
  summary.append(ExpectedRule()).append(book ? "\n" : "\n\n").append(body);
  summary.append(ExpectedRule()).append(book ? "\n\n\n\n" : "\n\n\n");
  return summary;
}

}  // namespace recipelib::testing
