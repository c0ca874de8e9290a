// The run of MASTIMPT from start to end.
#ifndef MASTIMPT_MASTER_FLOW_H_
#define MASTIMPT_MASTER_FLOW_H_

#include <string_view>

namespace mastimpt {

// Converts the Meal-Master export file named by the first command-line
// argument into RECIPE.TXT in the current directory. Never returns: every
// end goes through the platform's EndProgram.
[[noreturn]] void RunMastimpt(int argc, char** argv);

// The title as the screen shows it while its recipe is converted: the text
// of MasterLines line 1 after its first colon, blanks included, at most 99
// characters; the whole line (its first 99 characters) when it has no colon.
std::string_view ShownTitle();

}  // namespace mastimpt

#endif  // MASTIMPT_MASTER_FLOW_H_
