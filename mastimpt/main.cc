// MASTIMPT: converts the Meal-Master export file named on the command line
// into RECIPE.TXT in the current directory.
#include "mastimpt/master_flow.h"

int main(int argc, char** argv) { mastimpt::RunMastimpt(argc, argv); }
