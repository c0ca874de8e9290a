/*
 * Runs the steps shared by the three converters, from banner and command line to closing summary,
 * and compares exact output bytes, exit codes and what is left in RECIPE.TXT. A step that may end
 * the program runs through RunInChild, so its ending gives an exit code to check and the test goes
 * on. The child gets a working folder and its keyboard input as text; a TempDir serves as that
 * folder where RECIPE.TXT matters. Output tests keep the order the code needs: CreateOutput, then
 * EmptyOutput where old content must go, then the writes.
 */
#include "recipelib/main_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "recipelib/character_folding.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/file_faults.h"
#include "recipelib/recipe_format.h"
#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/test_support.h"
#include "recipelib/version.h"

namespace recipelib {
namespace {

using namespace std::string_literals;

using testing::ExpectedBanner;
using testing::ExpectedQuestion;
using testing::ExpectedSummary;
using testing::RunInChild;
using testing::RunResult;
using testing::SameBytes;
using testing::TempDir;

TEST(ShowBanner, LaysOutEachProgramsCells) {
  struct Case {
    const MainFlowVariant* flow;
    std::string expected;
    std::size_t row_length;
  };
  const Case cases[] = {
      {&ChefFlow, ExpectedBanner(ProgramKind::Chef), 64},
      {&MasterFlow, ExpectedBanner(ProgramKind::Master), 58},
      {&BookFlow, ExpectedBanner(ProgramKind::Book), 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flow->ProductName));
    const RunResult run = RunInChild([&] { ShowBanner(*c.flow); }, "", "");
    EXPECT_TRUE(SameBytes(run.Output, c.expected));
    // The notice rows have the widths the programs are known by.
    const std::size_t row = run.Output.find("Mealwright conversion");
    // Counts the bytes from the phrase up to the line's end, without the newline. If the phrase is
    // missing, both searches give npos, the difference is 0 and the check fails.
    EXPECT_EQ(run.Output.find('\n', row) - row, c.row_length);
  }
}

TEST(AnswerHelpOrVersion, ShowsEachProgramsUsageAndVersion) {
  for (const MainFlowVariant* flow : {&ChefFlow, &MasterFlow, &BookFlow}) {
    const std::string name(flow->CommandName);
    SCOPED_TRACE(name);
    // argv holds pointers to char that may be written through, so the arguments are local arrays
    // and not string literals. Each list ends with a null pointer, as the argv of main does.
    char program[] = "prog";
    char help[] = "--help";
    char short_help[] = "-h";
    char version[] = "--version";
    char* help_argv[] = {program, help, nullptr};
    char* short_help_argv[] = {program, short_help, nullptr};
    char* version_argv[] = {program, version, nullptr};

    const RunResult shown_version =
        RunInChild([&] { AnswerHelpOrVersion(*flow, 2, version_argv); }, "", "");
    // A step that simply returns also ends its child with code 0, so it is the text compared next
    // that shows the option was answered.
    EXPECT_EQ(shown_version.ExitCode, 0);
    EXPECT_TRUE(SameBytes(shown_version.Output, name + " (Mealwright conversion utilities) " +
                                                    std::string(ProjectVersion) + "\n"));

    const RunResult shown_help =
        RunInChild([&] { AnswerHelpOrVersion(*flow, 2, help_argv); }, "", "");
    EXPECT_EQ(shown_help.ExitCode, 0);
    const std::string& text = shown_help.Output;
    // The book program's usage line stops after the option, while the other two go on to ask for
    // one or more files.
    EXPECT_TRUE(text.starts_with("Usage: " + name + " [--encoding NAME]" +
                                 (flow->Program == ProgramKind::Book ? "\n" : " FILE...\n")));
    // The user's guide where each package puts it.
#ifdef _WIN32
    EXPECT_TRUE(text.ends_with("More in USER-GUIDE.md, beside " + name +
                               ".exe in the folder of the ZIP.\n"));
#else
    EXPECT_TRUE(text.ends_with("More in \"man " + name +
                               "\" and in /usr/share/doc/mealwright/USER-GUIDE.md.\n"));
#endif
    // bookimpt reads no source named on its command line, so none is RECIPE.TXT.
    EXPECT_EQ(text.find("source is RECIPE.TXT itself") != std::string::npos,
              flow->Program != ProgramKind::Book);
    // The blanks around 2 and 5 tie those digits to rows of the exit code list; a bare digit could
    // match elsewhere in the text.
    for (const char* part : {"RECIPE.TXT", "Space, Enter, Esc", "Ctrl-C", "Exit codes:", "255",
                             "  2    ", "  5    ", "-h", "--encoding NAME", "cp437", "cp1252",
                             "latin1", "macroman", "utf-8", "auto"}) {
      EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    const RunResult shown_short_help =
        RunInChild([&] { AnswerHelpOrVersion(*flow, 2, short_help_argv); }, "", "");
    EXPECT_EQ(shown_short_help.ExitCode, 0);
    EXPECT_EQ(shown_short_help.Output, text);
    // Fits an 80-column terminal.
    for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
      // The walk needs a newline at the very end of the text, as the check of its last line above
      // expects: the last end is then size - 1, at becomes size and the loop stops. Lengths are
      // counted in bytes.
      end = text.find('\n', at);
      EXPECT_LE(end - at, 79u) << text.substr(at, end - at);
    }
  }
}

TEST(AnswerHelpOrVersion, LeavesEveryOtherCommandLineAlone) {
  char program[] = "prog";
  char help[] = "--help";
  char more[] = "recipes.mmf";
  char other[] = "-help";
  char* argv[] = {program, help, more, nullptr};
  char* other_argv[] = {program, other, nullptr};
  struct Case {
    const char* name;
    int argc;
    char** argv;
  };
  // The first case has argc 1 although "--help" stands at argv[1], so argc must limit what is
  // looked at. The third starts one place later: "--help" takes the place of the program's name
  // and the file is the one argument.
  const Case cases[] = {
      {"no argument", 1, argv},
      {"--help and a file", 3, argv},
      {"a file after --help", 2, argv + 1},
      {"-help", 2, other_argv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunInChild(
        [&] {
          AnswerHelpOrVersion(MasterFlow, c.argc, c.argv);
          // Reached only if the call comes back. As the whole output is compared, a usage text
          // shown before returning would fail the test too.
          platform::Write("returned");
        },
        "", "");
    EXPECT_EQ(run.Output, "returned");
  }
}

TEST(SourceArguments, ShowsTheUsageWhenTheNameIsMissing) {
  struct Case {
    const MainFlowVariant* flow;
    int argc;
    const char* expected;
  };
  // The texts differ in their line breaks: the chef program shows one bare line with a trailing
  // blank, the master program puts an empty line before and after it.
  const Case cases[] = {
      {&ChefFlow, 1, "Correct usage:  CHEFIMPT file_name \n"},
      {&ChefFlow, 2, "Correct usage:  CHEFIMPT file_name \n"},  // an empty argument
      {&MasterFlow, 1, "\nCorrect usage:  MASTIMPT file_name \n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char program[] = "prog";
    char empty[] = "";
    // One list serves both counts: with argc 1 the empty string lies beyond the arguments, with
    // argc 2 it is the first name and counts as missing.
    char* argv[] = {program, empty, nullptr};
    const RunResult run = RunInChild([&] { SourceArguments(*c.flow, c.argc, argv); }, "", "");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(SameBytes(run.Output, c.expected));
  }
}

TEST(SourceArguments, UsesEveryNameWholeInOrder) {
  char program[] = "prog";
  char name[] = "some/longer/directory/recipes.mmf";
  char second[] = "b.mmf";
  char empty[] = "";
  char* argv[] = {program, name, second, empty, nullptr};
  // Good names make the function return, so no child is needed. With argc 2 the list stops after
  // the first name, although argv holds two more.
  EXPECT_EQ(SourceArguments(ChefFlow, 2, argv),
            (std::vector<std::string>{"some/longer/directory/recipes.mmf"}));
  // An empty name after the first is a file that cannot be opened.
  EXPECT_EQ(SourceArguments(MasterFlow, 4, argv),
            (std::vector<std::string>{"some/longer/directory/recipes.mmf", "b.mmf", ""}));
}

TEST(OpenSource, ShowsTheNameAsGivenWhenItCannotBeOpened) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The third name's ESC byte comes out as E2 86 90, the UTF-8 form of a left arrow, and the "[2J"
  // after it stays as harmless text. Without that change the terminal would take the sequence as
  // an order to clear the screen.
  const Case cases[] = {
      {"missing/directory/and a long file name.txt", "missing/directory/and a long file name.txt"},
      {"caf\xC3\xA9.mmf", "caf\xC3\xA9.mmf"},  // UTF-8 from the terminal stays as typed
      {"bad\x1b[2Jname", "bad\xE2\x86\x90[2Jname"},  // ESC never reaches the terminal raw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Escaped(c.name));
    const RunResult run = RunInChild([&] { OpenSource(MasterFlow, c.name); }, "", "");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(SameBytes(run.Output, "Can find or open file: " + c.shown + "\n"));
  }
}

TEST(CreateOutput, NamesRecipeTxtWhenItCannotBeCreated) {
  TempDir dir;
  // A directory of that name makes opening the file for writing fail even for a user whom file
  // permissions do not hold back.
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("RECIPE.TXT")));
  const RunResult chef = RunInChild([] { CreateOutput(ChefFlow); }, dir.Path(), "");
  EXPECT_EQ(chef.ExitCode, 2);
  EXPECT_TRUE(SameBytes(chef.Output, "Can find or open file: RECIPE.TXT\n"));
  // The book program ends with the same code but words the failure as a block of its own.
  const RunResult book = RunInChild([] { CreateOutput(BookFlow); }, dir.Path(), "");
  EXPECT_EQ(book.ExitCode, 2);
  EXPECT_TRUE(SameBytes(book.Output,
                        "\n              Critical Error\n\n              Can not find RECIPE.TXT "
                        "file\n\n              Program Aborted\n\n"));
}

TEST(CreateOutput, KeepsAnOldFileUntilEmptyOutput) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("RECIPE.TXT"), "old\r\n");
  // The child ends right after the opening, so this shows that CreateOutput by itself takes
  // nothing from the old file.
  const RunResult kept = RunInChild([] { CreateOutput(MasterFlow); }, dir.Path(), "");
  EXPECT_EQ(kept.ExitCode, 0);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("RECIPE.TXT")), "old\r\n");
  const RunResult emptied = RunInChild(
      [] {
        CreateOutput(MasterFlow);
        EmptyOutput();
        // WriteLineChecked adds the CR LF, which is why the file is expected to hold "new\r\n".
        WriteLineChecked(OutputFile, "new");
        CloseChecked(OutputFile);
      },
      dir.Path(), "");
  EXPECT_EQ(emptied.ExitCode, 0);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("RECIPE.TXT")), "new\r\n");
  // RECIPE.TXT replaced by a directory under the program's feet: the file
  // that was opened is the one emptied and written, and the name is not
  // looked at again. Windows lets no open file be removed.
#ifndef _WIN32
  const RunResult replaced = RunInChild(
      [&] {
        CreateOutput(MasterFlow);
        // The rename moves only the name; the open file goes with it, so the line written below is
        // looked for in opened.txt.
        std::filesystem::rename(dir.File("RECIPE.TXT"), dir.File("opened.txt"));
        std::filesystem::create_directory(dir.File("RECIPE.TXT"));
        EmptyOutput();
        WriteLineChecked(OutputFile, "newer");
        CloseChecked(OutputFile);
      },
      dir.Path(), "");
  EXPECT_EQ(replaced.ExitCode, 0);
  EXPECT_TRUE(SameBytes(replaced.Output, ""));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("opened.txt")), "newer\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("RECIPE.TXT")));
#endif
}

TEST(WriteRecordLines, WritesTheSameLinesWithRoomOrOneByOne) {
  // Two records: one put straight into the buffer, one whose `most` is
  // larger than the buffer and goes line by line; then a record whose
  // second line fails as a test plans it, which counts each line as a
  // write of its own: the program stops there and keeps the finished
  // records.
  TempDir dir;
  // Gives the same four lines whichever way the record is written, so the two ways can be compared
  // byte for byte. `most` is the caller's upper limit for the record's size, not its real size.
  const auto write_record = [](std::size_t most, std::string_view title) {
    WriteRecordLines(most, [&](auto& put) {
      put(RecordStartLine);
      put(title);
      put("");
      put(std::string(79, ' '));
    });
    // Marks the record as finished. The "Cake" record stops before this point, and none of it may
    // stay in the file.
    EndRecord();
  };
  const std::string record_a = std::string(RecordStartLine) + "\r\nSoup\r\n\r\n" +
                               std::string(79, ' ') + "\r\n";
  const std::string record_b = std::string(RecordStartLine) + "\r\nBread\r\n\r\n" +
                               std::string(79, ' ') + "\r\n";
  const RunResult run = RunInChild(
      [&] {
        CreateOutput(MasterFlow);
        EmptyOutput();
        write_record(1000, "Soup");
        // 2 to the power of 40 is about 1.1 million million, so the record is sent line by line
        // although its real text is short.
        write_record(std::size_t{1} << 40, "Bread");
        // Planned only now, so the writes of the first two records are not counted. The start line
        // of "Cake" is then write 1 and its title is write 2, the one that fails.
        platform::FailFileOperation(platform::FileOperation::Write, 2);
        write_record(1000, "Cake");
      },
      dir.Path(), "");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(SameBytes(run.Output, "Error writing RECIPE.TXT: Input/output error\n"));
  // The start line of "Cake" was put without an error, yet it is not in the file either: a record
  // is kept whole or not at all.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("RECIPE.TXT")), record_a + record_b);
}

TEST(OpenSource, RefusesRecipeTxtAsTheSource) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("RECIPE.TXT"), "recipes\r\n");
  // The "./" makes the name differ from RECIPE.TXT as text while it leads to the same file, so
  // comparing spellings would not be enough. The code is 1 here, not the 2 of a source that cannot
  // be opened.
  const RunResult run = RunInChild([] { OpenSource(ChefFlow, "./RECIPE.TXT"); }, dir.Path(), "");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(SameBytes(run.Output, "Error: RECIPE.TXT is the source file\n"));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("RECIPE.TXT")), "recipes\r\n");
}

TEST(AskQuestion, WaitsForYOrNAndEchoesItInUpperCase) {
  struct Case {
    std::string input;
    long long count;
    char answer;
  };
  // In the third case the s suffix keeps the zero byte inside the string; without it the text
  // would end before the "n". Letters, digits, line ends and the arrow key's sequence are passed
  // over and leave no trace in the output.
  const Case cases[] = {
      {"Y", 3, 'Y'},
      {"y", 3, 'Y'},
      {"abc 12\r\n\x1b[A\0n"s, 0, 'N'},
      {"zzz", 7, 'N'},  // the end of the input answers "N"
      {"Y", 40000, 'Y'},  // beyond 16 bits, shown as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Escaped(c.input));
    const RunResult run =
        RunInChild([&] { platform::EndProgram(AskQuestion(c.count)); }, "", c.input);
    EXPECT_EQ(run.ExitCode, c.answer);
    EXPECT_TRUE(SameBytes(run.Output, ExpectedQuestion(c.count, c.answer)));
  }
}

TEST(ShowClosingSummary, HasFifteenOrSeventeenLines) {
  // The count of characters left out is program-wide; other tests of this
  // program may have folded some.
  LeftOutCharacters = 0;
  for (const MainFlowVariant* flow : {&ChefFlow, &MasterFlow, &BookFlow}) {
    SCOPED_TRACE(std::string(flow->ProductName));
    const RunResult run = RunInChild([&] { ShowClosingSummary(*flow); }, "", "");
    EXPECT_TRUE(SameBytes(run.Output, ExpectedSummary(flow->Program)));
    // Counts the lines apart from the expected text: a line missing from both the summary and
    // ExpectedSummary would pass the comparison above.
    EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'),
              flow->Program == ProgramKind::Book ? 17 : 15);
  }
}

TEST(UnexpectedEndStop, ShowsItsLineAndKeepsTheRecordsWritten) {
  TempDir dir;
  const RunResult run = RunInChild(
      [] {
        CreateOutput(ChefFlow);
        WriteLineChecked(OutputFile, "a finished record");
        // Nothing closes the output before this call, so the line written above has to reach the
        // file as part of the program's ending.
        UnexpectedEndStop();
      },
      dir.Path(), "");
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_TRUE(SameBytes(run.Output, "Error: unexpected end of file,  program halted\n"));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("RECIPE.TXT")), "a finished record\r\n");
}

TEST(Console, ShowsCodePage437AsUtf8AndNeverAControlByteRaw) {
  const RunResult run = RunInChild(
      [] {
        // The bytes CD, F8, 01, 09, 1B, 7F and FF each become the UTF-8 form of their code page
        // 437 sign, so even the tab shows as a circle and moves nothing. Plain ASCII passes
        // unchanged, and the bar marks where the numbers begin.
        platform::Write("\xCD\xF8 375~ \x01\x09\x1b\x7F\xFF|");
        // The width is a minimum: 42 in 5 gives three blanks and "42", while 1234567 in 3 and 7 in
        // 0 come out in full. Run together they read "   4212345677".
        platform::WriteNumber(42, 5);
        platform::WriteNumber(1234567, 3);
        platform::WriteNumber(7, 0);
        platform::WriteLine("");
      },
      "", "");
  EXPECT_TRUE(SameBytes(run.Output,
                        "\xE2\x95\x90\xC2\xB0 375~ \xE2\x98\xBA\xE2\x97\x8B\xE2\x86\x90\xE2\x8C\x82"
                        "\xC2\xA0|   4212345677\n"));
}

}  // namespace
}  // namespace recipelib
