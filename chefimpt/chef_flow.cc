#include "chefimpt/chef_flow.h"

#include <string>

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
  const std::string name = SourceArgument(ChefFlow, argc, argv);
  InitChefConverter();
  OpenSource(ChefFlow, name);
  CreateOutput(ChefFlow);
  const int count = CountChefRecipes();
  if (AskQuestion(count) == 'Y') {
    EmptyOutput();
    RewindChecked(SourceFile);
    for (int k = 1; k <= count; ++k) {
      ReadChefBlock();
      ExtractChefFields();
      WriteChefRecipe();
    }
    // A recipe cut off before its marker line is not dropped without a word.
    if (count >= 1) CheckChefSourceEnd();
  }
  CloseChecked(OutputFile);
  CloseChecked(SourceFile);
  ShowClosingSummary(ChefFlow);
  FinishProgram();
}

}  // namespace chefimpt
