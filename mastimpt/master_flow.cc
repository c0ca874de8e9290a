#include "mastimpt/master_flow.h"

#include <cstdint>
#include <string>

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
  const std::size_t colon = recipelib::FindText(line, ":");
  return line.substr(colon, ShownTitleWidth);
}

void RunMastimpt(int argc, char** argv) {
  using namespace recipelib;
  TakeEncodingOption(argc, argv);
  AnswerHelpOrVersion(MasterFlow, argc, argv);
  ShowBanner(MasterFlow);
  const std::string name = SourceArgument(MasterFlow, argc, argv);
  InitMasterConverter();
  OpenSource(MasterFlow, name);
  CreateOutput(MasterFlow);
  const std::int64_t count = CountMasterRecipes();
  // After "N" the program ends at once; its two files stay open until then.
  if (AskQuestion(count) == 'N') FinishProgram();
  EmptyOutput();
  for (std::int64_t k = 1; k <= count; ++k) {
    const std::int64_t n = ReadMasterRecipe(k);
    ShowDecodedLine(ShownTitle());
    WriteMasterRecipe(n);
  }
  CloseChecked(OutputFile);
  CloseChecked(SourceFile);
  ShowClosingSummary(MasterFlow);
  FinishProgram();
}

}  // namespace mastimpt
