// CHEFIMPT: converts a Compu-Chef export file, named on the command line,
// into RECIPE.TXT in the current directory.
#include <new>

#include "chefimpt/chef_flow.h"
#include "recipelib/memory_stop.h"

int main(int argc, char** argv) {
  try {
    chefimpt::RunChefimpt(argc, argv);
  } catch (const std::bad_alloc&) {
    // A failed allocation anywhere ends the program as too little memory.
    recipelib::InsufficientMemoryStop();
  }
}
