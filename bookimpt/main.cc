// BOOKIMPT: converts an Edna's Cook Book collection (LIST.ECB and RECIPE.ECB
// in the current directory) into RECIPE.TXT.
#include "bookimpt/book_flow.h"

int main(int argc, char** argv) { bookimpt::RunBookimpt(argc, argv); }
