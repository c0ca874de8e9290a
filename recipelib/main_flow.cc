#include "recipelib/main_flow.h"

#include <array>
#include <string>

#include "recipelib/platform/command_line.h"
#include "recipelib/character_folding.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/directory.h"
#include "recipelib/platform/file_identity.h"
#include "recipelib/short_text.h"
#include "recipelib/version.h"

namespace recipelib {

namespace {

constexpr std::string_view BannerTitle = "Mealwright Conversion Utility for ";
constexpr std::string_view VersionText = "Version 1.1";
constexpr std::size_t LeftCellWidth = 40;
constexpr std::size_t RuleLength = 70;
constexpr char RuleCharacter = '\xCD';  // the double horizontal line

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
    "Exit codes:\n";
// The --help lines on the exit codes, of chefimpt and mastimpt, which read a
// source of their own, and of bookimpt.
constexpr std::string_view HelpSourceExitCodes =
    "  0    every end the program chooses: the normal end, the answer N, a file\n"
    "       that cannot be opened, a stop on a faulty source, too little memory\n"
    "  1    a read, write or close failed after the files were opened, or the\n"
    "       source is RECIPE.TXT itself\n"
    "  255  Ctrl-C\n"
    "\n";
constexpr std::string_view HelpBookExitCodes =
    "  0    every end the program chooses: the normal end, the answer N, a file\n"
    "       that cannot be opened, LIST.ECB and RECIPE.ECB that do not match\n"
    "  1    a read, write or close failed after the files were opened\n"
    "  255  Ctrl-C\n"
    "\n";
// The last --help line, around the program's name: where the package puts
// the user's guide, beside the programs in the Windows ZIP, and with the
// manual pages in the Debian package.
constexpr std::string_view HelpMoreStart =
    WindowsPackage ? "More in USER-GUIDE.md, beside " : "More in \"man ";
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
  ShortText<100> cell = text;
  while (cell.Length() < width) cell.Append(' ');
  return cell;
}

void WriteRow(std::string_view left, std::string_view right, std::size_t right_width) {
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

void WriteEmptyLines(int count) {
  for (int i = 0; i < count; ++i) platform::WriteLine("");
}

[[noreturn]] void OpenFailureStop(std::string_view name) {
  platform::Write(OpenFailureText);
  platform::WriteNative(name);
  platform::WriteLine("");
  platform::EndProgram(0);
}

[[noreturn]] void CriticalErrorStop(std::string_view name) {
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
  platform::EndProgram(0);
}

// Writes a text of whole lines, each ended by "\n".
void WriteLines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    platform::WriteLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

char FoldToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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
    case platform::FileResult::Ok:
      break;
  }
  return "using";
}

// Ends the program with the file's name and the system's reason unless the
// operation on `file` went well.
void StopOnFailure(const platform::TextFile& file, platform::FileResult result) {
  if (result != platform::FileResult::Ok) FileFailureStop(file, result);
}

}  // namespace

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
    .HelpStart =
        "Usage: chefimpt FILE\n"
        "       chefimpt --help | --version\n"
        "\n"
        "Converts the Compu-Chef export FILE into RECIPE.TXT in the current folder.\n",
    .HelpExitCodes = HelpSourceExitCodes,
};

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
    .HelpStart =
        "Usage: mastimpt FILE\n"
        "       mastimpt --help | --version\n"
        "\n"
        "Converts the Meal-Master export FILE into RECIPE.TXT in the current folder.\n",
    .HelpExitCodes = HelpSourceExitCodes,
};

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
    .HelpStart =
        "Usage: bookimpt\n"
        "       bookimpt --help | --version\n"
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
  if (argc != 2 || argv[1] == nullptr) return;
  const std::string_view argument = argv[1];
  if (argument == "--help") {
    WriteLines(flow.HelpStart);
    WriteLines(HelpRest);
    WriteLines(flow.HelpExitCodes);
    platform::Write(HelpMoreStart);
    platform::Write(flow.CommandName);
    platform::WriteLine(HelpMoreEnd);
    platform::EndProgram(0);
  }
  if (argument == "--version") {
    platform::Write(flow.CommandName);
    platform::Write(VersionWords);
    platform::WriteLine(ProjectVersion);
    platform::EndProgram(0);
  }
}

void ShowBanner(const MainFlowVariant& flow) {
  platform::InitConsole();
  platform::ClearScreen();
  const ShortText<70> rule = RuleText();
  const std::size_t right_width = static_cast<std::size_t>(flow.RightCellWidth);
  WriteEmptyLines(2);
  platform::Write(BannerTitle);
  platform::WriteLine(flow.ProductName);
  WriteEmptyLines(1);
  platform::WriteLine(rule.View());
  platform::Write(Cell(VersionText, LeftCellWidth).View());
  platform::WriteLine(flow.FillProductNameCell ? Cell(flow.ProductName, right_width).View()
                                               : flow.ProductName);
  for (const NoticeRow& row : flow.Notices) WriteRow(row.Left, row.Right, right_width);
  platform::WriteLine(rule.View());
  WriteEmptyLines(flow.BannerClosingLines);
}

std::string SourceArgument(const MainFlowVariant& flow, int argc, char** argv) {
  const std::string name = platform::CommandLineArgument(argc, argv, 1);
  if (!name.empty()) return name;
  if (flow.UsageBetweenEmptyLines) WriteEmptyLines(1);
  platform::WriteLine(flow.UsageLine);
  if (flow.UsageBetweenEmptyLines) WriteEmptyLines(1);
  platform::EndProgram(0);
}

void OpenSource(const MainFlowVariant&, std::string_view name) {
  if (platform::OpenForReading(SourceFile, name) != platform::FileResult::Ok) {
    OpenFailureStop(name);
  }
  // Writing RECIPE.TXT would destroy the only copy of the recipes to be read.
  if (platform::SameFile(name, OutputFileName)) {
    platform::WriteLine(OutputIsSourceText);
    platform::EndProgram(1);
  }
}

void OpenBookInputs() {
  if (platform::OpenForReading(ListFile, platform::FindFileIgnoringCase("LIST.ECB")) !=
      platform::FileResult::Ok) {
    CriticalErrorStop("LIST.ECB");
  }
  if (platform::OpenForReading(SourceFile, platform::FindFileIgnoringCase("RECIPE.ECB")) !=
      platform::FileResult::Ok) {
    CriticalErrorStop("RECIPE.ECB");
  }
}

void CreateOutput(const MainFlowVariant& flow) {
  if (platform::OpenForWriting(OutputFile, OutputFileName) == platform::FileResult::Ok) return;
  if (flow.Program == ProgramKind::Book) CriticalErrorStop(OutputFileName);
  OpenFailureStop(OutputFileName);
}

void EmptyOutput() { StopOnFailure(OutputFile, platform::EmptyForWriting(OutputFile)); }

char AskQuestion(long long count) {
  platform::StartQuestion();
  platform::WriteLine("");
  platform::Write(QuestionStart);
  platform::WriteNumber(count, 0);
  platform::Write(QuestionEnd);
  char answer = 0;
  while (answer != 'Y' && answer != 'N') answer = FoldToUpper(platform::ReadKey());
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
  std::array<char, 3 * MostCharacters> shown;
  const std::size_t length = DecodedToUtf8(decoded.substr(0, MostCharacters), shown.data());
  platform::WriteNative(std::string_view(shown.data(), length));
  platform::WriteLine("");
}

void UnexpectedEndStop() {
  platform::WriteLine(UnexpectedEndText);
  CloseChecked(OutputFile);
  platform::EndProgram(0);
}

void FinishProgram() { platform::EndProgram(0); }

void FileFailureStop(const platform::TextFile& file, platform::FileResult result) {
  platform::Write("Error ");
  platform::Write(FailedAction(result));
  platform::Write(" ");
  platform::WriteNative(file.Name);
  platform::Write(": ");
  platform::WriteNative(platform::FailureReason(file));
  platform::WriteLine("");
  platform::EndProgram(1);
}

void RewindChecked(platform::TextFile& file) { StopOnFailure(file, platform::Rewind(file)); }

void CloseChecked(platform::TextFile& file) { StopOnFailure(file, platform::Close(file)); }

void SkipLineChecked(platform::TextFile& file) { StopOnFailure(file, platform::SkipLine(file)); }

bool SkipLineOfSpacesChecked(platform::TextFile& file) {
  bool only_spaces = true;
  StopOnFailure(file, platform::SkipLine(file, only_spaces));
  return only_spaces;
}

void ReadLineChecked(platform::TextFile& file, char* out, std::size_t capacity,
                     std::size_t& length) {
  StopOnFailure(file, platform::ReadLine(file, out, capacity, length));
}

platform::LineCount CountLinesChecked(platform::TextFile& file, std::string_view pattern,
                                      std::size_t capacity) {
  platform::LineCount count;
  StopOnFailure(file, platform::CountLines(file, pattern, capacity, count));
  return count;
}

}  // namespace recipelib
