// BOOKIMPT: converts an Edna's Cook Book collection (LIST.ECB and RECIPE.ECB
// in the current directory) into RECIPE.TXT.
#include <new>

#include "bookimpt/book_flow.h"
#include "recipelib/memory_stop.h"

int main(int argc, char** argv) {
  try {
    bookimpt::RunBookimpt(argc, argv);
  } catch (const std::bad_alloc&) {
    // A failed allocation anywhere ends the program as too little memory.
    recipelib::InsufficientMemoryStop();
  }
}
