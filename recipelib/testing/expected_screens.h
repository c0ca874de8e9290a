// The fixed texts that the three programs show, spelled out the way a test
// expects them on a console that is not a terminal ("\n" line ends, the
// code page 437 rule in UTF-8), and the CR LF lines of their files.
#ifndef RECIPELIB_TESTING_EXPECTED_SCREENS_H_
#define RECIPELIB_TESTING_EXPECTED_SCREENS_H_

#include <string>
#include <vector>

#include "recipelib/main_flow.h"

namespace recipelib::testing {

// The lines, each followed by CR LF, as the collections and RECIPE.TXT hold them.
std::string DosLines(const std::vector<std::string>& lines);

// 70 double horizontal lines.
std::string ExpectedRule();

// The banner with the empty lines that close it.
std::string ExpectedBanner(ProgramKind program);

// The question for `count` recipes with its echoed answer and line ends.
std::string ExpectedQuestion(long long count, char answer);

// The closing summary: 15 lines, or 17 for BOOKIMPT.
std::string ExpectedSummary(ProgramKind program);

}  // namespace recipelib::testing

#endif  // RECIPELIB_TESTING_EXPECTED_SCREENS_H_
