/*
 * Carries out the steps that the three converters share, and holds the texts they show. A
 * program's flow passes its variant record to the steps, which read from it the widths, texts and
 * choices that differ. A step either returns to the flow or ends the whole program through
 * EndProgram, so callers have no error results to test. The open files and the list of kept
 * sources are shared state in this namespace, so the order of calls matters: sources are checked
 * and opened first, then CreateOutput compares RECIPE.TXT with them, and EmptyOutput comes only
 * after the question is answered. Failed file operations meet in FileFailureStop, which closes the
 * output files before it reports.
 */
#include "recipelib/main_flow.h"

#include <array>
#include <deque>
#include <string>

#include "recipelib/character_folding.h"
#include "recipelib/exit_codes.h"
#include "recipelib/platform/command_line.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/directory.h"
#include "recipelib/platform/file_identity.h"
#include "recipelib/platform/file_system.h"
#include "recipelib/short_text.h"
#include "recipelib/version.h"

namespace recipelib {

namespace {

constexpr std::string_view BannerTitle = "Mealwright Conversion Utility for ";
constexpr std::string_view VersionText = "Version 1.1";
// Pads the left cell of the version row and of the notice rows alike, so that their right cells
// start in one column. "Mealwright conversion utilities" has 31 characters and gets 9 blanks.
constexpr std::size_t LeftCellWidth = 40;
// Must not exceed the 70 characters of the ShortText that RuleText fills.
constexpr std::size_t RuleLength = 70;
constexpr char RuleCharacter = '\xCD';  // the double horizontal line

// The variants copy these rows one by one, because an array member cannot be initialized from
// another array. A fourth row would need changes here, in MainFlowVariant and in each variant.
constexpr NoticeRow Notices[3] = {
    {"Mealwright conversion utilities", "Source format"},
    {"Free to use, provided as is", "rights belong to"},
    {"without warranty of any kind", "their owners"},
};

constexpr std::string_view OpenFailureText = "Can find or open file: ";  // one trailing blank
constexpr std::string_view QuestionStart = "    Start conversion of ";   // 4 leading, 1 trailing
constexpr std::string_view QuestionEnd = " recipes?  [Y/N]  ";           // 2 trailing blanks
constexpr std::string_view UnexpectedEndText = "Error: unexpected end of file,  program halted";
constexpr std::string_view OutputIsSourceText = "Error: RECIPE.TXT is the source file";
constexpr std::string_view OutputIsLinkText = "Error: RECIPE.TXT is a link";
constexpr std::string_view OutputInUseText = "Error: RECIPE.TXT is in use by another run";
// The file name goes between the two halves, which bring their own blanks: "Error cutting
// RECIPE.TXT back to its last whole record: " and then the reason.
constexpr std::string_view CutFailureStart = "Error cutting ";
constexpr std::string_view CutFailureEnd = " back to its last whole record: ";
constexpr std::string_view ScratchCopyText = " into a scratch file in ";
constexpr std::string_view NothingFoundStart = "No recipe found in ";
constexpr std::string_view NothingFoundMiddle = ": it does not look like a ";
// Both texts start with a blank because the number is written directly before them.
constexpr std::string_view LeftOutOne = " character without an ASCII spelling was left out";
constexpr std::string_view LeftOutMany = " characters without an ASCII spelling were left out";

// The closing summary's texts, each ending in blanks.
constexpr std::string_view SummaryConverted = "Recipes converted to Mealwright ASCII format           ";
constexpr std::string_view SummaryNewFile = "MEALWRIT.TXT is the new text file                      ";
constexpr std::string_view SummarySteps = "Steps for completion of conversion:                    ";
constexpr std::string_view SummaryEdit = "     1. Edit RECIPE.TXT for corrections                 ";
constexpr std::string_view SummaryRun = "     2. Run CONVERT.EXE                                 ";

// The part of the --help text that the three programs share, after each
// one's usage and files.
constexpr std::string_view HelpRest =
    "\n"
    "The program counts the recipes and asks \"Start conversion of N recipes?\"\n"
    "Answer Y or N, in either case; every other key is ignored. An existing\n"
    "RECIPE.TXT is emptied only after the answer Y. From a pipe or a file the\n"
    "answer is read byte by byte, and the end of the input answers N.\n"
    "\n"
    "Keys while converting on a terminal:\n"
    "  Space, Enter, Esc  end the pause after each recipe for the rest of the run\n"
    "  Ctrl-C             stops the run; RECIPE.TXT keeps every finished record\n"
    "\n"
    "--encoding NAME reads the source in one encoding for the whole run: cp437,\n"
    "cp1252, latin1 (read as cp1252), macroman or utf-8. The default, auto, reads\n"
    "UTF-8 lines as UTF-8 and decides the other lines' encoding from their bytes.\n"
    "\n"
    "Exit codes:\n";
// The --help lines on the exit codes, of chefimpt and mastimpt, which read a
// source of their own, and of bookimpt.
constexpr std::string_view HelpSourceExitCodes =
    "  0    the normal end, and the answer N\n"
    "  1    a read, write or close failed, a scratch copy of a pipe could not be\n"
    "       made, a source is RECIPE.TXT itself, or RECIPE.TXT is a link or in\n"
    "       use by another run\n"
    "  2    this usage message, an unknown or missing --encoding name, or a file\n"
    "       that cannot be found or opened\n"
    "  3    a source ends inside a recipe\n"
    "  5    too little memory\n"
    "  255  Ctrl-C\n"
    "When standard output is not a terminal, the message of every stop goes to\n"
    "standard error as well.\n"
    "\n";
// Kept apart from the list above because BOOKIMPT alone compares two files and so has code 4, and
// because it can name its fixed input files.
constexpr std::string_view HelpBookExitCodes =
    "  0    the normal end, and the answer N\n"
    "  1    a read, write or close failed, RECIPE.TXT is LIST.ECB or RECIPE.ECB\n"
    "       by another name, or RECIPE.TXT is a link or in use by another run\n"
    "  2    an unknown or missing --encoding name, or LIST.ECB, RECIPE.ECB or\n"
    "       RECIPE.TXT cannot be found or opened\n"
    "  3    RECIPE.ECB ends before the recipes that the comparison found\n"
    "  4    LIST.ECB and RECIPE.ECB do not list the same recipes\n"
    "  5    too little memory\n"
    "  255  Ctrl-C\n"
    "When standard output is not a terminal, the message of every stop goes to\n"
    "standard error as well.\n"
    "\n";
// The last --help line, around the program's name: where the package puts
// the user's guide, beside the programs in the Windows ZIP, and with the
// manual pages in the Debian package.
constexpr std::string_view HelpMoreStart =
    WindowsPackage ? "More in USER-GUIDE.md, beside " : "More in \"man ";
// Both halves depend on the same WindowsPackage, so they always fit together around the command
// name: "More in USER-GUIDE.md, beside chefimpt.exe in the folder of the ZIP." or "More in "man
// chefimpt" and in" followed by the path.
constexpr std::string_view HelpMoreEnd =
    WindowsPackage ? ".exe in the folder of the ZIP."
                   : "\" and in /usr/share/doc/mealwright/USER-GUIDE.md.";
constexpr std::string_view VersionWords = " (Mealwright conversion utilities) ";

// BOOKIMPT's critical-error block, indented by 14 blanks.
constexpr std::string_view CriticalIndent = "              ";

ShortText<70> RuleText() {
  ShortText<70> rule;
  for (std::size_t i = 0; i < RuleLength; ++i) rule.Append(RuleCharacter);
  return rule;
}

// `text` filled up with blanks to `width` characters.
ShortText<100> Cell(std::string_view text, std::size_t width) {
  // A text already at or over the width gets no blanks and is not cut to the width. "Version 1.1"
  // has 11 characters, so a width of 40 adds 29 blanks. The width has to stay within the 100
  // characters of the cell; those in use are 40 and the variants' 18 to 24.
  ShortText<100> cell = text;
  while (cell.Length() < width) cell.Append(' ');
  return cell;
}

void WriteRow(std::string_view left, std::string_view right, std::size_t right_width) {
  // The view points into a temporary cell, which lives until the end of this statement. Storing
  // the view in a variable for later use would leave it pointing at a destroyed cell.
  platform::Write(Cell(left, LeftCellWidth).View());
  platform::WriteLine(Cell(right, right_width).View());
}

// Says how many characters had no spelling and were left out; nothing when
// none was, so that the screens of clean sources stay as they were.
void ShowLeftOutCount() {
  if (LeftOutCharacters <= 0) return;
  platform::WriteNumber(LeftOutCharacters, 0);
  platform::WriteLine(LeftOutCharacters == 1 ? LeftOutOne : LeftOutMany);
}

// A count of zero or less writes nothing.
void WriteEmptyLines(int count) {
  for (int i = 0; i < count; ++i) platform::WriteLine("");
}

// Ends with the code for usage and open failures, unlike FileFailureStop, which reports a file
// that failed in another way.
[[noreturn]] void OpenFailureStop(std::string_view name) {
  StartStopMessage();
  platform::Write(OpenFailureText);
  platform::WriteNative(name);
  platform::WriteLine("");
  platform::EndProgram(UsageOrOpenFailureCode);
}

// A refusal to touch RECIPE.TXT: its one line, and exit code 1.
[[noreturn]] void RefusalStop(std::string_view text) {
  StartStopMessage();
  platform::WriteLine(text);
  platform::EndProgram(FileFailureCode);
}

// BOOKIMPT's counterpart of OpenFailureStop, with the same exit code. Callers pass the fixed name
// of the file, not the spelling found in the folder.
[[noreturn]] void CriticalErrorStop(std::string_view name) {
  StartStopMessage();
  platform::WriteLine("");
  platform::Write(CriticalIndent);
  platform::WriteLine("Critical Error");
  platform::WriteLine("");
  platform::Write(CriticalIndent);
  platform::Write("Can not find ");
  platform::Write(name);
  platform::WriteLine(" file");
  platform::WriteLine("");
  platform::Write(CriticalIndent);
  platform::WriteLine("Program Aborted");
  platform::WriteLine("");
  platform::EndProgram(UsageOrOpenFailureCode);
}

// Writes a text of whole lines, each ended by "\n".
void WriteLines(std::string_view text) {
  while (!text.empty()) {
    // An empty line in the text gives end 0 and so an empty screen line, as at the start of
    // HelpRest.
    const std::size_t end = text.find('\n');
    platform::WriteLine(text.substr(0, end));
    // A last line without "\n" gives npos, and then the whole rest is removed. Without that case
    // npos + 1 would wrap to 0, nothing would be removed and the loop would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

// Changes only the letters a to z, whatever the locale: 'y' becomes 'Y', and other characters pass
// through as they are.
char FoldToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Gives the word after "Error " in the report, as in "Error writing RECIPE.TXT: ". The switch has
// no default, so a compiler can warn when a new FileResult has no case; until it gets one, it
// reads "using".
std::string_view FailedAction(platform::FileResult result) {
  switch (result) {
    case platform::FileResult::OpenFailed:
      return "opening";
    case platform::FileResult::ReadFailed:
      return "reading";
    case platform::FileResult::WriteFailed:
      return "writing";
    case platform::FileResult::CloseFailed:
      return "closing";
    case platform::FileResult::ScratchFailed:
      return "copying";
    case platform::FileResult::OutputIsLink:
    case platform::FileResult::OutputInUse:
      return "opening";
    case platform::FileResult::Ok:
      break;
  }
  return "using";
}

// The sources of a run of several that give their bytes only once (a pipe,
// a device): each stays open on its scratch copy from its check to the end,
// in the record of `kept_sources` that `kept_for` gives for its place among
// the names (nullptr for a file that is opened by its name each time). The
// one in SourceFile is `source_in_use`; a deque never moves its records.
std::deque<platform::TextFile> kept_sources;
// Holds plain pointers into kept_sources, one place for each name, and owns nothing. CheckSources
// sizes it, so it must run before UseSource when there are several sources.
std::vector<platform::TextFile*> kept_for;
// An index into the names; a value equal to their number means that no source is in use. A run
// with a single source does not consult it.
std::size_t source_in_use = 0;

// Ends the program with the file's name and the system's reason unless the
// operation on `file` went well.
void StopOnFailure(const platform::TextFile& file, platform::FileResult result) {
  if (result != platform::FileResult::Ok) FileFailureStop(file, result);
}

}  // namespace

// The initializers of each variant have to stand in the order in which MainFlowVariant declares
// its fields. A field left out compiles silently with an empty or zero value, so a new field needs
// a look at all three records.
const MainFlowVariant ChefFlow = {
    .Program = ProgramKind::Chef,
    .ProductName = "Compu-Chef",
    .RightCellWidth = 24,
    .FillProductNameCell = true,
    .Notices = {Notices[0], Notices[1], Notices[2]},
    .BannerClosingLines = 3,
    .UsageLine = "Correct usage:  CHEFIMPT file_name ",
    .UsageBetweenEmptyLines = false,
    .CommandName = "chefimpt",
    .SourceKind = "Compu-Chef export",
    .HelpStart =
        "Usage: chefimpt [--encoding NAME] FILE...\n"
        "       chefimpt --help | -h | --version\n"
        "\n"
        "Converts the Compu-Chef export FILE into RECIPE.TXT in the current folder.\n"
        "Several files are converted in the order given into the one RECIPE.TXT,\n"
        "with one count and one question for them all; each is checked first.\n",
    .HelpExitCodes = HelpSourceExitCodes,
};

// The longest right-hand notice, "rights belong to", has 16 characters and so still fits the cell
// of 18. The product name gets 7 blanks after its 11 characters.
const MainFlowVariant MasterFlow = {
    .Program = ProgramKind::Master,
    .ProductName = "Meal-Master",
    .RightCellWidth = 18,
    .FillProductNameCell = true,
    .Notices = {Notices[0], Notices[1], Notices[2]},
    .BannerClosingLines = 3,
    .UsageLine = "Correct usage:  MASTIMPT file_name ",
    .UsageBetweenEmptyLines = true,
    .CommandName = "mastimpt",
    .SourceKind = "Meal-Master export",
    .HelpStart =
        "Usage: mastimpt [--encoding NAME] FILE...\n"
        "       mastimpt --help | -h | --version\n"
        "\n"
        "Converts the Meal-Master export FILE into RECIPE.TXT in the current folder.\n"
        "Several files are converted in the order given into the one RECIPE.TXT,\n"
        "with one count and one question for them all; each is checked first.\n",
    .HelpExitCodes = HelpSourceExitCodes,
};

// UsageLine and SourceKind are empty because this program takes no source name: its input comes
// from OpenBookInputs, so SourceArguments and ReportNothingFound would have nothing fitting to
// show for it.
const MainFlowVariant BookFlow = {
    .Program = ProgramKind::Book,
    .ProductName = "Edna's Cook Book",
    .RightCellWidth = 22,
    .FillProductNameCell = false,
    .Notices = {Notices[0], Notices[1], Notices[2]},
    .BannerClosingLines = 1,
    .UsageLine = "",
    .UsageBetweenEmptyLines = false,
    .CommandName = "bookimpt",
    .SourceKind = "",
    .HelpStart =
        "Usage: bookimpt [--encoding NAME]\n"
        "       bookimpt --help | -h | --version\n"
        "\n"
        "Converts the Edna's Cook Book collection in the current folder, LIST.ECB and\n"
        "RECIPE.ECB (whatever the case of their names), into RECIPE.TXT. It first\n"
        "checks that the two files list the same recipes in the same order.\n",
    .HelpExitCodes = HelpBookExitCodes,
};

platform::TextFile SourceFile;
platform::TextFile ListFile;
platform::TextFile OutputFile;

void AnswerHelpOrVersion(const MainFlowVariant& flow, int argc, char** argv) {
  // Two arguments are the program's name and one more, so "--help" beside another argument is not
  // answered here. The null test comes first because a string_view must not be built from a null
  // pointer.
  if (argc != 2 || argv[1] == nullptr) return;
  const std::string_view argument = argv[1];
  if (platform::IsHelpArgument(argument)) {
    WriteLines(flow.HelpStart);
    // HelpRest ends with the heading "Exit codes:", so the variant's list has to follow it
    // directly.
    WriteLines(HelpRest);
    WriteLines(flow.HelpExitCodes);
    platform::Write(HelpMoreStart);
    platform::Write(flow.CommandName);
    platform::WriteLine(HelpMoreEnd);
    platform::EndProgram(NormalEndCode);
  }
  if (argument == "--version") {
    platform::Write(flow.CommandName);
    platform::Write(VersionWords);
    platform::WriteLine(ProjectVersion);
    platform::EndProgram(NormalEndCode);
  }
}

void ShowBanner(const MainFlowVariant& flow) {
  platform::InitConsole();
  platform::ClearScreen();
  const ShortText<70> rule = RuleText();
  // The field is an int, and a negative width would turn into a huge one here.
  const std::size_t right_width = static_cast<std::size_t>(flow.RightCellWidth);
  WriteEmptyLines(2);
  platform::Write(BannerTitle);
  platform::WriteLine(flow.ProductName);
  WriteEmptyLines(1);
  platform::WriteLine(rule.View());
  platform::Write(Cell(VersionText, LeftCellWidth).View());
  // Only the version row can leave its right cell unpadded; the notice rows below are always
  // filled up. The temporary cell lives until WriteLine returns, so its view stays valid.
  platform::WriteLine(flow.FillProductNameCell ? Cell(flow.ProductName, right_width).View()
                                               : flow.ProductName);
  for (const NoticeRow& row : flow.Notices) WriteRow(row.Left, row.Right, right_width);
  platform::WriteLine(rule.View());
  WriteEmptyLines(flow.BannerClosingLines);
}

std::vector<std::string> SourceArguments(const MainFlowVariant& flow, int argc, char** argv) {
  std::vector<std::string> names = platform::CommandLineArguments(argc, argv);
  // An empty first argument is the missing argument it always was; an empty
  // name later on is a file that cannot be opened.
  if (!names.empty() && !names.front().empty()) return names;
  // Reached when there is no name or the first one is empty. EndProgram does not come back, which
  // is why no return follows it.
  StartStopMessage();
  if (flow.UsageBetweenEmptyLines) WriteEmptyLines(1);
  platform::WriteLine(flow.UsageLine);
  if (flow.UsageBetweenEmptyLines) WriteEmptyLines(1);
  platform::EndProgram(UsageOrOpenFailureCode);
}

void OpenSource(const MainFlowVariant&, std::string_view name) {
  const platform::FileResult opened = platform::OpenForReading(SourceFile, name);
  // Has to come before the general check, which would end the program with the file-failure code
  // and report instead of the open-failure line and its code.
  if (opened == platform::FileResult::OpenFailed) OpenFailureStop(name);
  StopOnFailure(SourceFile, opened);
  // Writing RECIPE.TXT would destroy the only copy of the recipes to be read.
  if (platform::SameFile(name, OutputFileName)) RefusalStop(OutputIsSourceText);
}

void CheckSources(const MainFlowVariant& flow, const std::vector<std::string>& names) {
  // Every place starts as nullptr, meaning that the source is opened by its name again; only
  // sources on a scratch copy get a record below.
  kept_for.assign(names.size(), nullptr);
  for (std::size_t i = 0; i < names.size(); ++i) {
    OpenSource(flow, names[i]);
    // The only source stays open in SourceFile, and UseSource just rewinds it. The lists of kept
    // sources play no part in such a run.
    if (names.size() == 1) return;
    if (platform::ReadsScratchCopy(SourceFile)) {
      // Adding a record at the end of a deque leaves the addresses of the earlier ones valid, so
      // the pointers already in kept_for still hold. A vector could move its records and break
      // them.
      kept_for[i] = &kept_sources.emplace_back();
      StopOnFailure(*kept_for[i], platform::MoveInput(*kept_for[i], SourceFile));
    } else {
      CloseChecked(SourceFile);
    }
  }
  // The first UseSource thus finds no kept record to give back, and does not take the last source
  // checked for the one in use.
  source_in_use = names.size();  // none
}

// For three names of which the second is a pipe, CheckSources leaves kept_for as null, record,
// null and source_in_use at 3. Index 0 opens the first file by name; index 1 closes it and moves
// the record into SourceFile; index 2 moves that back into its record and opens the third file.
void UseSource(const MainFlowVariant& flow, const std::vector<std::string>& names,
               std::size_t index) {
  if (names.size() == 1) {
    // An earlier pass, such as the count, has read on from the first line.
    RewindChecked(SourceFile);
    return;
  }
  if (source_in_use < names.size() && kept_for[source_in_use] != nullptr) {
    platform::TextFile& kept = *kept_for[source_in_use];
    // The scratch copy goes back to its own record rather than being closed: a pipe cannot be read
    // a second time, and a later pass may ask for this source again.
    StopOnFailure(kept, platform::MoveInput(kept, SourceFile));
  } else {
    CloseChecked(SourceFile);
  }
  source_in_use = index;
  if (kept_for[index] != nullptr) {
    // The first argument of MoveInput receives the open file, so a failure is reported on the side
    // that should have received it.
    StopOnFailure(SourceFile, platform::MoveInput(SourceFile, *kept_for[index]));
  } else {
    OpenSource(flow, names[index]);
  }
}

void ReportNothingFound(const MainFlowVariant& flow, std::string_view name, std::int64_t count) {
  if (count != 0) return;
  bool blank = true;
  while (blank && !platform::AtEnd(SourceFile)) blank = SkipLineOfSpacesChecked(SourceFile);
  RewindChecked(SourceFile);
  if (blank) return;
  platform::Write(NothingFoundStart);
  platform::WriteNative(name);
  platform::Write(NothingFoundMiddle);
  // Completes the sentence, as in "it does not look like a Meal-Master export", so SourceKind has
  // to fit after the article "a".
  platform::WriteLine(flow.SourceKind);
}

void OpenBookInputs() {
  // The spelling found is kept because it serves twice, to open the file and for the comparison
  // with RECIPE.TXT below.
  const std::string list_name = platform::FindFileIgnoringCase("LIST.ECB");
  const platform::FileResult list = platform::OpenForReading(ListFile, list_name);
  // As in OpenSource, a file that cannot be opened is split off before the general check, since it
  // has a message and exit code of its own.
  if (list == platform::FileResult::OpenFailed) CriticalErrorStop("LIST.ECB");
  StopOnFailure(ListFile, list);
  const std::string recipe_name = platform::FindFileIgnoringCase("RECIPE.ECB");
  const platform::FileResult recipes = platform::OpenForReading(SourceFile, recipe_name);
  if (recipes == platform::FileResult::OpenFailed) CriticalErrorStop("RECIPE.ECB");
  StopOnFailure(SourceFile, recipes);
  // RECIPE.TXT by another name (a link) would empty RECIPE.ECB or overwrite
  // LIST.ECB.
  if (platform::SameFile(list_name, OutputFileName) ||
      platform::SameFile(recipe_name, OutputFileName)) {
    RefusalStop(OutputIsSourceText);
  }
}

// The sources must be open before this call, because the last test compares open files rather than
// names.
void CreateOutput(const MainFlowVariant& flow) {
  const platform::FileResult result = platform::OpenForWriting(OutputFile, OutputFileName);
  // The two refusals are tested before the general failure, which would otherwise report a link or
  // a locked file as one that cannot be opened.
  if (result == platform::FileResult::OutputIsLink) RefusalStop(OutputIsLinkText);
  if (result == platform::FileResult::OutputInUse) RefusalStop(OutputInUseText);
  if (result != platform::FileResult::Ok) {
    // Both branches end the program with the same exit code; only the look of the message differs.
    if (flow.Program == ProgramKind::Book) CriticalErrorStop(OutputFileName);
    OpenFailureStop(OutputFileName);
  }
  // The file opened against the sources as they were opened: a name swapped
  // for a link to a source in between leads to a source all the same.
  if (platform::SameOpenFile(OutputFile, SourceFile) ||
      platform::SameOpenFile(OutputFile, ListFile)) {
    RefusalStop(OutputIsSourceText);
  }
}

// Works on the file that CreateOutput has opened, so that call has to come first.
void EmptyOutput() { StopOnFailure(OutputFile, platform::EmptyForWriting(OutputFile)); }

char AskQuestion(long long count) {
  platform::StartQuestion();
  platform::WriteLine("");
  platform::Write(QuestionStart);
  platform::WriteNumber(count, 0);
  platform::Write(QuestionEnd);
  // Only a key pressed after the question is shown answers it.
  platform::DiscardTypeAhead();
  // Starting from 0, which is no answer, makes the loop read at least one key. It leaves only on Y
  // or N in either case; other keys are dropped without an echo, and there is no separate exit for
  // the end of the input.
  char answer = 0;
  while (answer != 'Y' && answer != 'N') answer = FoldToUpper(platform::ReadKey());
  // The answer is a single char with no terminating zero, so the view is given its length of 1.
  platform::WriteLine(std::string_view(&answer, 1));
  platform::WriteLine("");
  platform::EndQuestion();
  return answer;
}

void ShowClosingSummary(const MainFlowVariant& flow) {
  const ShortText<70> rule = RuleText();
  if (flow.Program == ProgramKind::Book) {
    WriteEmptyLines(3);
    platform::WriteLine(rule.View());
  } else {
    WriteEmptyLines(1);
    platform::WriteLine(rule.View());
    WriteEmptyLines(1);
  }
  // From here to the second rule there are 10 lines for every program. With 3 lines before and 2
  // after, that makes 15; for BOOKIMPT 4 before and 3 after make 17. A line added here changes
  // both totals.
  platform::WriteLine(SummaryConverted);
  WriteEmptyLines(1);
  platform::WriteLine(SummaryNewFile);
  WriteEmptyLines(1);
  platform::WriteLine(SummarySteps);
  WriteEmptyLines(1);
  platform::WriteLine(SummaryEdit);
  platform::WriteLine(SummaryRun);
  WriteEmptyLines(1);
  platform::WriteLine(rule.View());
  WriteEmptyLines(flow.Program == ProgramKind::Book ? 3 : 2);
  ShowLeftOutCount();
}

void ShowDecodedLine(std::string_view decoded) {
  // Without a stand-in code the text is plain code page 437 to the console.
  if (!NeedsFolding(decoded)) {
    platform::WriteLine(decoded);
    return;
  }
  constexpr std::size_t MostCharacters = 255;
  // UTF-8 needs at most 4 bytes for a character, so 1020 bytes hold the 255 characters that the
  // substr below lets through. The two limits belong together: raising one without the other could
  // overrun the array.
  std::array<char, 4 * MostCharacters> shown;
  const std::size_t length = DecodedToUtf8(decoded.substr(0, MostCharacters), shown.data());
  // The array is neither cleared nor terminated, so only the first `length` bytes may be shown.
  platform::WriteNative(std::string_view(shown.data(), length));
  platform::WriteLine("");
}

void UnexpectedEndStop() {
  StartStopMessage();
  platform::WriteLine(UnexpectedEndText);
  // Comes after the message, so the reason for the stop is on the screen even if the close fails.
  // In that case FileFailureStop takes over, and the program ends with its code instead of the one
  // below.
  CloseChecked(OutputFile);
  platform::EndProgram(UnexpectedEndCode);
}

void FinishProgram() { platform::EndProgram(NormalEndCode); }

// Has to be called before the first text of a stop, or the copy on standard error would lack its
// beginning. It can run twice in one stop, as when the close in UnexpectedEndStop fails.
void StartStopMessage() { platform::MirrorToStandardError(); }

void FileFailureStop(const platform::TextFile& file, platform::FileResult result) {
  // RECIPE.TXT is cut back to its last whole record first, so that a cut
  // that fails is reported too.
  platform::CloseOutputFilesAtExit();
  StartStopMessage();
  platform::Write("Error ");
  platform::Write(FailedAction(result));
  platform::Write(" ");
  platform::WriteNative(file.Name);
  if (result == platform::FileResult::ScratchFailed) {
    platform::Write(ScratchCopyText);
    platform::WriteNative(platform::ScratchFolder());
  }
  platform::Write(": ");
  platform::WriteNative(platform::FailureReason(file));
  platform::WriteLine("");
  // Asks about OutputFile whichever file failed, since a read error in a source also leads to the
  // cut. An empty reason means there is no failed cut to report.
  const std::string cut_failure = platform::CutFailureReason(OutputFile);
  if (!cut_failure.empty()) {
    platform::Write(CutFailureStart);
    platform::WriteNative(OutputFile.Name);
    platform::Write(CutFailureEnd);
    platform::WriteNative(cut_failure);
    platform::WriteLine("");
  }
  platform::EndProgram(FileFailureCode);
}

// This wrapper and those below pass the same file to the operation and to the check, so that the
// report names the file that failed. They return only after success.
void RewindChecked(platform::TextFile& file) { StopOnFailure(file, platform::Rewind(file)); }

void CloseChecked(platform::TextFile& file) { StopOnFailure(file, platform::Close(file)); }

void SkipLineChecked(platform::TextFile& file) { StopOnFailure(file, platform::SkipLine(file)); }

bool SkipLineOfSpacesChecked(platform::TextFile& file) {
  bool only_spaces = true;
  StopOnFailure(file, platform::SkipLine(file, only_spaces));
  return only_spaces;
}

// At most `capacity` characters are asked for, and `length` says how many of them count. The
// ShortText overload passes its own buffer and size and then sets its length from the result.
void ReadLineChecked(platform::TextFile& file, char* out, std::size_t capacity,
                     std::size_t& length) {
  StopOnFailure(file, platform::ReadLine(file, out, capacity, length));
}

// The count is returned only when the whole pass went well; a read failure ends the program, so a
// caller never works with a partial number.
platform::LineCount CountLinesChecked(platform::TextFile& file, std::string_view pattern,
                                      std::size_t capacity) {
  platform::LineCount count;
  StopOnFailure(file, platform::CountLines(file, pattern, capacity, count));
  return count;
}

// Differs from the overload above only in handing `holds` on to CountLines, so a change to the
// failure handling belongs in both.
platform::LineCount CountLinesChecked(platform::TextFile& file, std::string_view pattern,
                                      std::size_t capacity, platform::LineTest holds) {
  platform::LineCount count;
  StopOnFailure(file, platform::CountLines(file, pattern, capacity, holds, count));
  return count;
}

}  // namespace recipelib
