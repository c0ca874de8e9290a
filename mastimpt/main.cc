// MASTIMPT: converts the Meal-Master export file named on the command line
// into RECIPE.TXT in the current directory.
#include <new>

#include "mastimpt/master_flow.h"
#include "recipelib/memory_stop.h"

int main(int argc, char** argv) {
  try {
    mastimpt::RunMastimpt(argc, argv);
  } catch (const std::bad_alloc&) {
    // A failed allocation anywhere ends the program as too little memory.
    recipelib::InsufficientMemoryStop();
  }
}
