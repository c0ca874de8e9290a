/*
 * Goes over the named sources twice: first to count the recipes in each, then, after a "Y", to
 * convert that many. A recipe passes from call to call through shared tables, not arguments. Any
 * other answer skips straight to the closing steps.
 */
#include "chefimpt/chef_flow.h"

#include <string>
#include <vector>

#include "chefimpt/chef_reader.h"
#include "chefimpt/chef_writer.h"
#include "recipelib/encoding_option.h"
#include "recipelib/main_flow.h"

namespace chefimpt {

void RunChefimpt(int argc, char** argv) {
  using namespace recipelib;
  TakeEncodingOption(argc, argv);
  AnswerHelpOrVersion(ChefFlow, argc, argv);
  ShowBanner(ChefFlow);
  const std::vector<std::string> names = SourceArguments(ChefFlow, argc, argv);
  InitChefConverter();
  CheckSources(ChefFlow, names);
  CreateOutput(ChefFlow);
  std::vector<int> counts;
  long long count = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names.size() > 1) UseSource(ChefFlow, names, i);
    counts.push_back(CountChefRecipes());
    ReportNothingFound(ChefFlow, names[i], counts.back());
    // Sources of 2 and 3 recipes give counts {2, 3} and a question about 5.
    count += counts.back();
  }
  if (AskQuestion(count) == 'Y') {
    EmptyOutput();
    for (std::size_t i = 0; i < names.size(); ++i) {
      UseSource(ChefFlow, names, i);
      for (int k = 1; k <= counts[i]; ++k) {
        // Reading refills the one line table, so each recipe must be extracted and written before
        // the next is read.
        ReadChefBlock();
        ExtractChefFields();
        WriteChefRecipe();
      }
      // A recipe cut off before its marker line is not dropped without a word.
      if (counts[i] >= 1) CheckChefSourceEnd();
    }
  }
  CloseChecked(OutputFile);
  CloseChecked(SourceFile);
  ShowClosingSummary(ChefFlow);
  FinishProgram();
}

}  // namespace chefimpt
