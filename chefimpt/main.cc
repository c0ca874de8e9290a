// CHEFIMPT: converts a Compu-Chef export file, named on the command line,
// into RECIPE.TXT in the current directory.
#include "chefimpt/chef_flow.h"

int main(int argc, char** argv) { chefimpt::RunChefimpt(argc, argv); }
