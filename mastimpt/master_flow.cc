#include "mastimpt/master_flow.h"

#include <cstdint>
#include <string>
#include <vector>

#include "mastimpt/master_reader.h"
#include "mastimpt/master_writer.h"
#include "recipelib/encoding_option.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/console.h"

namespace mastimpt {

namespace {
constexpr std::size_t ShownTitleWidth = 99;
}  // namespace

std::string_view ShownTitle() {
  const std::string_view line = MasterLines.At(1).View();
  // For "Title: Pie" the offset is 6, just behind the colon; without a colon it is 0.
  const std::size_t colon = recipelib::FindText(line, ":");
  return line.substr(colon, ShownTitleWidth);
}

void RunMastimpt(int argc, char** argv) {
  using namespace recipelib;
  TakeEncodingOption(argc, argv);
  AnswerHelpOrVersion(MasterFlow, argc, argv);
  ShowBanner(MasterFlow);
  const std::vector<std::string> names = SourceArguments(MasterFlow, argc, argv);
  InitMasterConverter();
  CheckSources(MasterFlow, names);
  CreateOutput(MasterFlow);
  std::int64_t count = 0;
  std::vector<RecipeStartLinesType> counted;  // what the count found in each source
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names.size() > 1) UseSource(MasterFlow, names, i);
    const std::int64_t found = CountMasterRecipes();
    counted.push_back(RecipeStartLines);
    ReportNothingFound(MasterFlow, names[i], found);
    count += found;
  }
  // After "N" the program ends at once; its files stay open until then.
  if (AskQuestion(count) == 'N') FinishProgram();
  EmptyOutput();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A single source was counted last and stands ready; each of several is
    // set up again, as it is opened, from what its count found.
    if (names.size() > 1) {
      UseSource(MasterFlow, names, i);
      UseRecipeStartLines(counted[i]);
    }
    const std::int64_t recipes = counted[i].RecipeCount;
    for (std::int64_t k = 1; k <= recipes; ++k) {
      const std::int64_t n = ReadMasterRecipe(k);
      ShowDecodedLine(ShownTitle());
      WriteMasterRecipe(n);
    }
  }
  CloseChecked(OutputFile);
  CloseChecked(SourceFile);
  ShowClosingSummary(MasterFlow);
  FinishProgram();
}

}  // namespace mastimpt
