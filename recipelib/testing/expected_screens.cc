/*
 * Builds the console output a test expects from fixed texts and checks a run over several sources
 * against runs over each source alone. The banner, question and summary builders are pure
 * functions. The comparison at the end uses banner and summary to cut every single run's output
 * into pieces, then joins the pieces around one new question. It therefore depends on these texts
 * matching the programs byte for byte, trailing blanks included.
 */
#include "recipelib/testing/expected_screens.h"

#include <string_view>

#include "recipelib/testing/test_support.h"

namespace recipelib::testing {
namespace {

// Pads on the right only; a text already wider than the cell is kept whole, not cut.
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
  // One character of three UTF-8 bytes, so the rule is 70 columns wide but 210 bytes long.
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
      // The 16 characters end the line here, while the cells below it are still filled to 22.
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
  // The line counts differ only in the empty lines around the rules: 1 + 2 + 9 + 3 = 15 line ends,
  // or 3 + 1 + 9 + 4 = 17 for Book.
  const bool book = program == ProgramKind::Book;
  std::string summary(book ? "\n\n\n" : "\n");
  summary.append(ExpectedRule()).append(book ? "\n" : "\n\n").append(body);
  summary.append(ExpectedRule()).append(book ? "\n\n\n\n" : "\n\n\n");
  return summary;
}

void ExpectSeveralSourcesAsTheirSingleRuns(const std::string& program, ProgramKind kind,
                                           const std::vector<NamedSource>& sources) {
  constexpr std::string_view QuestionStart = "\n    Start conversion of ";
  const std::string banner = ExpectedBanner(kind);
  const std::string summary = ExpectedSummary(kind);
  std::string before_question;
  std::string titles;
  std::string ending = summary;
  std::string recipes;
  long long count = 0;
  int exit_code = 0;
  std::vector<std::string> names;
  TempDir together;
  for (const NamedSource& source : sources) {
    names.push_back(source.Name);
    WriteFileBytes(together.File(source.Name), source.Bytes);
    const Conversion alone = ConvertInFolder(program, source.Name, source.Bytes, "Y");
    const std::string& shown = alone.Run.Output;
    SCOPED_TRACE(source.Name + " alone:\n" + Escaped(shown));
    const std::size_t question = shown.find(QuestionStart);
    // The cuts below rely on both conditions, so a failure has to leave the function here.
    ASSERT_TRUE(shown.starts_with(banner) && question != std::string::npos);
    // Every source is counted before the question, the later ones too.
    before_question += shown.substr(banner.size(), question - banner.size());
    // stoll stops at the blank after the number, so "12 recipes?" adds 12.
    count += std::stoll(shown.substr(question + QuestionStart.size()));
    // After a stop, later sources still add to the count and the lines before the question, but no
    // titles or recipes.
    if (exit_code != 0) continue;
    // question + 1 skips the line end that opens the question; the next one found ends the
    // answer's line, and + 2 steps over it and the empty line.
    const std::size_t titles_start = shown.find('\n', question + 1) + 2;
    if (alone.Run.ExitCode == 3) {
      ASSERT_TRUE(shown.ends_with(ExpectedUnexpectedEnd));
      ending = ExpectedUnexpectedEnd;
      exit_code = 3;
    } else {
      ASSERT_EQ(alone.Run.ExitCode, 0);
      ASSERT_TRUE(shown.ends_with(summary));
    }
    // ending is what this run closed with, so only the titles remain; after a stop it stays as the
    // joint run's ending.
    titles += shown.substr(titles_start, shown.size() - ending.size() - titles_start);
    recipes += alone.Recipes;
  }
  const RunResult run = RunProgram(program, names, together.Path(), "Y");
  EXPECT_EQ(run.ExitCode, exit_code);
  EXPECT_TRUE(SameBytes(run.Output,
                        banner + before_question + ExpectedQuestion(count, 'Y') + titles + ending));
  EXPECT_TRUE(SameBytes(ReadFileBytes(together.File("RECIPE.TXT")), recipes));
}

}  // namespace recipelib::testing
