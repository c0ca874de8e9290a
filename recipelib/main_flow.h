// The steps that the three converters share from start to end: banner,
// command line, opening the files, the question and its answer, the closing
// summary and the fixed stops. Each program's flow calls these steps in
// order, with its own converter procedures between them; where the programs
// differ, the MainFlowVariant record says how.
#ifndef RECIPELIB_MAIN_FLOW_H_
#define RECIPELIB_MAIN_FLOW_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/platform/text_input.h"
#include "recipelib/platform/text_output.h"

namespace recipelib {

enum class ProgramKind { Chef, Master, Book };

// A banner row of two cells: the converter's side and the source product's.
struct NoticeRow {
  std::string_view Left;
  std::string_view Right;
};

// Every difference between the main flows of the three programs.
struct MainFlowVariant {
  ProgramKind Program;
  std::string_view ProductName;  // "Compu-Chef", "Meal-Master", "Edna's Cook Book"
  int RightCellWidth;            // of the notice rows
  bool FillProductNameCell;      // pad the product name on the version row
  NoticeRow Notices[3];          // banner rows 7 to 9
  int BannerClosingLines;        // empty lines after the banner's second rule
  std::string_view UsageLine;    // empty for a program that takes no argument
  bool UsageBetweenEmptyLines;   // an empty line before and after the usage line
  std::string_view CommandName;  // "chefimpt", as typed on the command line
  std::string_view SourceKind;   // "Compu-Chef export", "Meal-Master export"
  std::string_view HelpStart;    // the --help lines on the command line and the files
  std::string_view HelpExitCodes;  // the --help lines on the exit codes the program gives
};

extern const MainFlowVariant ChefFlow;
extern const MainFlowVariant MasterFlow;
extern const MainFlowVariant BookFlow;

// The files the main flow owns for the whole run. SourceFile is the export
// of CHEFIMPT and MASTIMPT, or RECIPE.ECB of BOOKIMPT; ListFile is LIST.ECB.
extern platform::TextFile SourceFile;
extern platform::TextFile ListFile;
extern platform::TextFile OutputFile;

inline constexpr std::string_view OutputFileName = "RECIPE.TXT";

// When the only argument is "--help" (or "-h", and "/?" on Windows) or
// "--version", shows the short usage (what the program reads and writes,
// the answer, the keys, the exit codes, where to read more) or the
// program's name and the project's version, and ends the program with exit
// code 0 before the banner, touching no file. Otherwise returns at once:
// any other argument is a file name as before.
void AnswerHelpOrVersion(const MainFlowVariant& flow, int argc, char** argv);

// Sets up the console, clears the screen and shows the banner.
void ShowBanner(const MainFlowVariant& flow);

// The source file names from the command line, in order, each used whole
// (on Windows with its wildcards expanded, see CommandLineArguments).
// Without one, shows the usage message and ends the program with exit code
// 2.
std::vector<std::string> SourceArguments(const MainFlowVariant& flow, int argc, char** argv);

// Opens SourceFile for reading (CHEFIMPT, MASTIMPT); when it cannot be
// opened, "Can find or open file: " and the name end the program with exit
// code 2. A source that opens but whose first read fails, or whose scratch
// copy cannot be made, ends it with the one-line report (FileFailureStop).
// A source that is RECIPE.TXT itself (by any name or link) ends the program
// with "Error: RECIPE.TXT is the source file" and exit code 1, before
// RECIPE.TXT is touched.
void OpenSource(const MainFlowVariant& flow, std::string_view name);

// Checks every source in turn before RECIPE.TXT is touched, as OpenSource
// does; the first that fails ends the program. One source stays open in
// SourceFile. Of several, each is closed again after its check, so that
// however many there are only one is open at a time; UseSource opens them
// again one after the other.
void CheckSources(const MainFlowVariant& flow, const std::vector<std::string>& names);

// Makes source `index` of `names` (0 for the first) the one in SourceFile,
// standing at its first line: of several sources, closes the one open and
// opens this one; a single source stays open, as CheckSources left it, and
// is rewound.
void UseSource(const MainFlowVariant& flow, const std::vector<std::string>& names,
               std::size_t index);

// After the count of the source in SourceFile, named `name`: when it found
// no recipe although the source holds a line that is not blank, shows
// "No recipe found in NAME: it does not look like a " and the variant's
// SourceKind as one line. Leaves the source at its first line.
void ReportNothingFound(const MainFlowVariant& flow, std::string_view name, std::int64_t count);

// Opens LIST.ECB and then RECIPE.ECB (BOOKIMPT), found whatever the case of
// their names; the first that cannot be opened ends the program with the
// critical-error block, one whose first read fails with the one-line
// report. A RECIPE.TXT that is one of them by another name (a link) ends
// the program with "Error: RECIPE.TXT is the source file" and exit code 1,
// before RECIPE.TXT is touched.
void OpenBookInputs();

// Opens RECIPE.TXT for writing, creating it when it does not exist, and
// holds its lock for the run; an earlier file of that name keeps its
// contents until EmptyOutput, and a file made here goes again unless the
// run gets that far. When it cannot be opened, the program's open-failure
// stop names it. Refused, untouched, with one line and exit code 1: a
// RECIPE.TXT that is a link ("Error: RECIPE.TXT is a link"), one that
// another run holds ("Error: RECIPE.TXT is in use by another run"), and one
// that is an open source, as the handles show ("Error: RECIPE.TXT is the
// source file").
void CreateOutput(const MainFlowVariant& flow);

// Empties RECIPE.TXT, after the answer "Y" and before the first record, so
// that "N", the end of the input or the break key at the question leave an
// earlier file as it was. A failure ends the program with the one-line
// report and exit code 1.
void EmptyOutput();

// Asks whether to convert `count` recipes and waits for "Y" or "N"; returns
// the letter in upper case after echoing it and two line ends.
char AskQuestion(long long count);

// The closing summary: 15 lines for CHEFIMPT and MASTIMPT, 17 for BOOKIMPT.
// When characters without an ASCII spelling were left out of RECIPE.TXT
// (LeftOutCharacters), one more line says how many.
void ShowClosingSummary(const MainFlowVariant& flow);

// Shows decoded text (a title as a reader decoded it) as one screen line,
// every character as itself on the UTF-8 terminal; at most 255 characters.
void ShowDecodedLine(std::string_view decoded);

// The reader's stop for a source that ends inside a recipe: shows
// "Error: unexpected end of file,  program halted" and ends with code 3.
// The records already written stay in RECIPE.TXT.
[[noreturn]] void UnexpectedEndStop();

// The normal end: exit code 0.
[[noreturn]] void FinishProgram();

// Every stop message begins with this: when standard output is not a
// terminal, the text from here to the end of the program goes to standard
// error as well, so that a script whose output is logged still sees why
// the program stopped.
void StartStopMessage();

// The one-line report of a failed operation on `file`: "Error ", the
// operation, the file's name, ": " and the system's reason; exit code 1. A
// scratch copy that could not be made reads "Error copying NAME into a
// scratch file in FOLDER: " and the reason. The output files are closed
// first, RECIPE.TXT cut back to its last whole record; when that cut
// fails, a second line says so and why.
[[noreturn]] void FileFailureStop(const platform::TextFile& file, platform::FileResult result);

// Checked file operations for the converters and the flows. A failure ends
// the program with one line naming the file and the system's reason, and
// exit code 1; the records already written stay.
void RewindChecked(platform::TextFile& file);
void CloseChecked(platform::TextFile& file);
void SkipLineChecked(platform::TextFile& file);
// Skips the next line whole, however long; true when it holds nothing but
// spaces.
bool SkipLineOfSpacesChecked(platform::TextFile& file);
void ReadLineChecked(platform::TextFile& file, char* out, std::size_t capacity,
                     std::size_t& length);
template <std::size_t N>
void ReadLineChecked(platform::TextFile& file, ShortText<N>& line) {
  std::size_t length = 0;
  ReadLineChecked(file, line.Data(), N, length);
  line.SetLength(length);
}
// The next line without copying it, valid until the next read (see
// platform::ReadLineView, which finds the usual line without a call).
inline std::string_view ReadLineViewChecked(platform::TextFile& file, std::size_t capacity) {
  std::string_view line;
  const platform::FileResult result = platform::ReadLineView(file, capacity, line);
  if (result != platform::FileResult::Ok) FileFailureStop(file, result);
  return line;
}
// The lines from where `file` stands to its end, and those holding
// `pattern` in their first `capacity` characters (see platform::CountLines).
platform::LineCount CountLinesChecked(platform::TextFile& file, std::string_view pattern,
                                      std::size_t capacity);
// The same, counting only the lines holding `pattern` that pass `holds`.
platform::LineCount CountLinesChecked(platform::TextFile& file, std::string_view pattern,
                                      std::size_t capacity, platform::LineTest holds);
inline void WriteLineChecked(platform::TextFile& file, std::string_view text) {
  const platform::FileResult result = platform::WriteLineFast(file, text);
  if (result != platform::FileResult::Ok) FileFailureStop(file, result);
}

}  // namespace recipelib

#endif  // RECIPELIB_MAIN_FLOW_H_
