/*
 * Runs the conversion in a fixed order, comparing both inputs before RECIPE.TXT is opened, so that
 * a mismatch leaves an old one untouched.
 */
#include "bookimpt/book_flow.h"

#include "bookimpt/book_converter.h"
#include "recipelib/encoding_option.h"
#include "recipelib/main_flow.h"

namespace bookimpt {

void RunBookimpt(int argc, char** argv) {
  using namespace recipelib;
  TakeEncodingOption(argc, argv);
  AnswerHelpOrVersion(BookFlow, argc, argv);
  ShowBanner(BookFlow);
  OpenBookInputs();
  ReadBookList();
  CompareBookFiles();
  CreateOutput(BookFlow);
  const char answer = AskQuestion(MatchedCount);
  if (answer == 'Y') {
    // Emptying waits for Y, so that another answer keeps the old records.
    EmptyOutput();
    WriteBookRecipes();
    ShowClosingSummary(BookFlow);
  }
  CloseChecked(SourceFile);
  CloseChecked(ListFile);
  CloseChecked(OutputFile);
  FinishProgram();
}

}  // namespace bookimpt
