#include "bookimpt/book_flow.h"

#include "bookimpt/book_converter.h"
#include "recipelib/main_flow.h"

namespace bookimpt {

void RunBookimpt() {
  using namespace recipelib;
  ShowBanner(BookFlow);
  OpenBookInputs();
  ReadBookList();
  CompareBookFiles();
  CreateOutput(BookFlow);
  const char answer = AskQuestion(MatchedCount);
  if (answer == 'Y') {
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
