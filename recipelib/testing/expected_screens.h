// The fixed texts that the three programs show, spelled out the way a test
// expects them on a console that is not a terminal ("\n" line ends, the
// code page 437 rule in UTF-8), and the CR LF lines of their files.
#ifndef RECIPELIB_TESTING_EXPECTED_SCREENS_H_
#define RECIPELIB_TESTING_EXPECTED_SCREENS_H_

#include <optional>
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

// The line of a stop in a source that ends inside a recipe.
inline constexpr std::string_view ExpectedUnexpectedEnd =
    "Error: unexpected end of file,  program halted\n";

// One source of a run of several: its name and its bytes.
struct NamedSource {
  std::string Name;
  std::string Bytes;
};

// Runs `program` (of `kind`) on `sources` in that order in one folder,
// answer "Y", and expects what the runs on each source alone (each in a
// folder of its own) show and leave, put together: after the banner, the
// lines each single run showed before its question; one question for the
// sum of their counts; the titles of each; then the closing summary, or the
// unexpected-end stop of the first source whose run stopped there, after
// which no later source is converted. RECIPE.TXT is the single runs'
// RECIPE.TXT one after the other up to there, and the exit code is that
// stop's or 0. A name given twice is the same file converted twice.
void ExpectSeveralSourcesAsTheirSingleRuns(const std::string& program, ProgramKind kind,
                                           const std::vector<NamedSource>& sources);

}  // namespace recipelib::testing

#endif  // RECIPELIB_TESTING_EXPECTED_SCREENS_H_
