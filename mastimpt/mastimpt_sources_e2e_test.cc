// MASTIMPT on several sources in one run, and the exit code and standard
// error of every stop: the real program in a temporary directory, compared
// byte for byte with the runs on each source alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::ProgramKind;
using recipelib::testing::DosLines;
using recipelib::testing::ExpectedBanner;
using recipelib::testing::ExpectedQuestion;
using recipelib::testing::ExpectedSummary;
using recipelib::testing::ExpectedUnexpectedEnd;
using recipelib::testing::ExpectSeveralSourcesAsTheirSingleRuns;
using recipelib::testing::NamedSource;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::SameBytes;
using recipelib::testing::SetEnvironmentValue;
using recipelib::testing::StartFifoWriter;
using recipelib::testing::StopFifoWriter;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

const std::string Program = MASTIMPT_PATH;
const std::string Header = "MMMMM----- Recipe via Meal-Master (tm) v8.05";

// An export of one recipe per title, each with a line of its own.
std::string Export(const std::vector<std::string>& titles) {
  std::vector<std::string> lines;
  for (const std::string& title : titles) {
    for (const std::string& line :
         {Header, std::string(" "), "      Title: " + title, std::string(" Categories: Test"),
          std::string("      Yield: 2"), std::string(" "), std::string("      1 c  Rice"),
          std::string(" "), "  Boil the " + title + ".", std::string("MMMMM")}) {
      lines.push_back(line);
    }
  }
  lines.push_back(" ");
  lines.push_back("");
  return DosLines(lines);
}

// Two recipes and a header too close to the end of the file: the run stops
// after the first.
const std::string CutOff =
    DosLines({Header, " ", "      Title: First", " Categories: Test", "      Yield: 1", " ",
              "      1 c  Rice", " ", "  Boil.", Header, " ", Header, " ", " ", " ", " "});

TEST(MastimptSources, ConvertAsTheirSingleRunsOneAfterTheOther) {
  const NamedSource a = {"a.mmf", Export({"Apple Pie", "Bean Soup"})};
  const NamedSource b = {"b.mmf", Export({"Carrot Cake"})};
  const NamedSource third = {"c.mmf", Export({"Date Loaf", "Egg Nog", "Fig Jam"})};
  const NamedSource none = {"notes.txt", DosLines({"Shopping list", "milk"})};
  const NamedSource empty = {"empty.mmf", ""};
  const NamedSource cut = {"cut.mmf", CutOff};
  struct Case {
    const char* name;
    std::vector<NamedSource> sources;
  };
  const Case cases[] = {
      {"two clean files", {a, b}},
      {"three clean files", {a, b, third}},
      {"the same file twice", {a, a}},
      {"a file of text without a recipe among them", {a, none, b}},
      {"an empty file among them", {a, empty, b}},
      {"a file cut off in the middle stops after its records", {a, cut, b}},
      {"a file cut off last", {b, third, cut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSeveralSourcesAsTheirSingleRuns(Program, ProgramKind::Master, c.sources);
  }
}

// A pipe among the sources is read once, at its check, and converted from
// its scratch copy in its turn, as the same bytes from a file would be.
TEST(MastimptSources, TakeAPipeAmongFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes need a POSIX system";
#else
  const std::string a = Export({"Apple Pie"});
  const std::string piped = Export({"Bean Soup", "Carrot Cake"});
  const std::string b = Export({"Date Loaf"});
  TempDir dir;
  WriteFileBytes(dir.File("a.mmf"), a);
  WriteFileBytes(dir.File("b.mmf"), b);
  const int writer = StartFifoWriter(dir.File("pipe"), piped);
  ASSERT_GT(writer, 0);
  const RunResult run = RunProgram(Program, {"a.mmf", "pipe", "b.mmf"}, dir.Path(), "Y");
  StopFifoWriter(writer);
  const std::string from_pipe = ReadFileBytes(dir.File("RECIPE.TXT"));
  WriteFileBytes(dir.File("pipe.mmf"), piped);
  const RunResult from_files = RunProgram(Program, {"a.mmf", "pipe.mmf", "b.mmf"}, dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(from_files.ExitCode, 0);
  EXPECT_TRUE(SameBytes(run.Output, from_files.Output));
  EXPECT_TRUE(SameBytes(from_pipe, ReadFileBytes(dir.File("RECIPE.TXT"))));
  EXPECT_NE(from_pipe.find("Carrot Cake"), std::string::npos);
#endif
}

// "*" and "?" in a name: the Windows console hands them over as typed, and
// the program expands them itself, in the order of the names; a POSIX shell
// has expanded them before, and the program takes a name as it stands.
TEST(MastimptSources, ExpandWildcardsOnWindowsOnly) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  WriteFileBytes(dir.File("b.mmf"), Export({"Bean Soup"}));
  WriteFileBytes(dir.File("a.mmf"), Export({"Apple Pie"}));
  WriteFileBytes(dir.File("notes.txt"), "");
  WriteFileBytes(dir.File("sub/c1.mmf"), Export({"Carrot Cake"}));
  WriteFileBytes(dir.File("sub/c2.mmf"), Export({"Date Loaf"}));
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> meant;  // on Windows
  };
  const Case cases[] = {
      {{"*.mmf"}, {"a.mmf", "b.mmf"}},
      {{"?.mmf", "sub/c?.mmf"}, {"a.mmf", "b.mmf", "sub/c1.mmf", "sub/c2.mmf"}},
      {{"sub\\*"}, {"sub\\c1.mmf", "sub\\c2.mmf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.front());
    const RunResult typed = RunProgram(Program, c.typed, dir.Path(), "Y");
#ifdef _WIN32
    const RunResult meant = RunProgram(Program, c.meant, dir.Path(), "Y");
    EXPECT_EQ(typed.ExitCode, 0);
    EXPECT_TRUE(SameBytes(typed.Output, meant.Output));
#else
    EXPECT_EQ(typed.ExitCode, 2);
    EXPECT_TRUE(SameBytes(typed.Output, ExpectedBanner(ProgramKind::Master) +
                                            "Can find or open file: " + c.typed.front() + "\n"));
#endif
  }
  // A pattern that matches no file is a name that cannot be opened.
  const RunResult none = RunProgram(Program, {"*.xyz"}, dir.Path(), "Y");
  EXPECT_EQ(none.ExitCode, 2);
  EXPECT_TRUE(SameBytes(none.Output,
                        ExpectedBanner(ProgramKind::Master) + "Can find or open file: *.xyz\n"));
}

// A name with a character outside the Windows ANSI code page is read whole,
// also after the encoding option was taken out of the arguments before it.
TEST(MastimptSources, TakeAnyNameAfterTheEncodingOption) {
  TempDir dir;
  const std::string name = "\xCE\xA9mega \xE2\x80\x93 soups.mmf";  // "Ωmega – soups.mmf"
  WriteFileBytes(dir.File(name), Export({"Bean Soup"}));
  const RunResult plain = RunProgram(Program, {name}, dir.Path(), "Y");
  ASSERT_EQ(plain.ExitCode, 0);
  const std::string written = ReadFileBytes(dir.File("RECIPE.TXT"));
  const RunResult forced = RunProgram(Program, {"--encoding", "cp437", name}, dir.Path(), "Y");
  EXPECT_EQ(forced.ExitCode, 0);
  EXPECT_TRUE(SameBytes(forced.Output, plain.Output));
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), written));
}

// "-h" is "--help" everywhere, and "/?" on Windows too.
TEST(MastimptSources, ShowTheHelpForItsShortForms) {
  TempDir dir;
  const RunResult help = RunProgram(Program, {"--help"}, dir.Path(), "");
  ASSERT_EQ(help.ExitCode, 0);
  ASSERT_TRUE(help.Output.starts_with("Usage: mastimpt [--encoding NAME] FILE...\n"));
  const RunResult short_help = RunProgram(Program, {"-h"}, dir.Path(), "");
  EXPECT_EQ(short_help.ExitCode, 0);
  EXPECT_TRUE(SameBytes(short_help.Output, help.Output));
  const RunResult slash = RunProgram(Program, {"/?"}, dir.Path(), "");
#ifdef _WIN32
  EXPECT_EQ(slash.ExitCode, 0);
  EXPECT_TRUE(SameBytes(slash.Output, help.Output));
#else
  EXPECT_EQ(slash.ExitCode, 2);  // a file name like any other
#endif
  EXPECT_FALSE(recipelib::testing::FileExists(dir.File("RECIPE.TXT")));
}

// A source that cannot be opened, or that is RECIPE.TXT, is found before
// anything is converted: the run names it and ends, RECIPE.TXT as it was,
// the line on standard error as well.
TEST(MastimptSources, ChecksEveryFileBeforeRecipeTxtIsTouched) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string stop;
  };
  const Case cases[] = {
      {"the second missing",
       {"a.mmf", "missing.mmf", "b.mmf"},
       2,
       "Can find or open file: missing.mmf\n"},
      {"the last missing", {"a.mmf", "b.mmf", "gone.mmf"}, 2, "Can find or open file: gone.mmf\n"},
      {"a folder", {"a.mmf", "folder"}, 2, "Can find or open file: folder\n"},
      {"an empty name", {"a.mmf", ""}, 2, "Can find or open file: \n"},
      {"RECIPE.TXT among them",
       {"a.mmf", "RECIPE.TXT", "b.mmf"},
       1,
       "Error: RECIPE.TXT is the source file\n"},
      {"RECIPE.TXT by another name",
       {"a.mmf", "./RECIPE.TXT"},
       1,
       "Error: RECIPE.TXT is the source file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("a.mmf"), Export({"Apple Pie"}));
    WriteFileBytes(dir.File("b.mmf"), Export({"Bean Soup"}));
    std::filesystem::create_directory(dir.File("folder"));
    WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
    const RunResult run = RunProgram(Program, c.arguments, dir.Path(), "Y");
    EXPECT_EQ(run.ExitCode, c.exit_code);
    EXPECT_TRUE(SameBytes(run.Output, ExpectedBanner(ProgramKind::Master) + c.stop));
    EXPECT_TRUE(SameBytes(run.Errors, c.stop));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), "corrected by hand\r\n"));
  }
}

// Thousands of files are checked, counted and converted one at a time.
TEST(MastimptSources, ConvertsTwoThousandFilesInOneRun) {
  constexpr int Files = 2000;
  TempDir dir;
  std::vector<std::string> names;
  std::string titles;
  for (int i = 1; i <= Files; ++i) {
    const std::string number = std::to_string(i);
    const std::string title = "Dish " + number;
    names.push_back(std::string("r").append(number).append(".mmf"));
    WriteFileBytes(dir.File(names.back()), Export({title}));
    titles += " " + title + "\n";
  }
  const RunResult run = RunProgram(Program, names, dir.Path(), "Y");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(SameBytes(run.Output, ExpectedBanner(ProgramKind::Master) +
                                        ExpectedQuestion(Files, 'Y') + titles +
                                        ExpectedSummary(ProgramKind::Master)));
  const std::string written = ReadFileBytes(dir.File("RECIPE.TXT"));
  std::size_t records = 0;
  for (std::size_t at = 0; (at = written.find("<S>---", at)) != std::string::npos; ++at) ++records;
  EXPECT_EQ(records, static_cast<std::size_t>(Files));
  EXPECT_NE(written.find("\r\nDish 2000\r\n"), std::string::npos);
}

// Every stop ends with its own code and, with standard output not a
// terminal, writes its message to standard error as well; the other ends
// write nothing there.
TEST(MastimptStops, EndWithTheirCodeAndTheirMessageOnStandardError) {
  const std::string usage = "\nCorrect usage:  MASTIMPT file_name \n\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string answer;
    int exit_code;
    std::string errors;
  };
  const Case cases[] = {
      {"normal end", {"a.mmf"}, "Y", 0, ""},
      {"the answer N", {"a.mmf"}, "N", 0, ""},
      {"no argument", {}, "Y", 2, usage},
      {"an empty argument", {""}, "Y", 2, usage},
      {"a missing file", {"missing.mmf"}, "Y", 2, "Can find or open file: missing.mmf\n"},
      {"RECIPE.TXT as the source",
       {"RECIPE.TXT"},
       "Y",
       1,
       "Error: RECIPE.TXT is the source file\n"},
      {"a source that ends inside a recipe",
       {"cut.mmf"},
       "Y",
       3,
       std::string(ExpectedUnexpectedEnd)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("a.mmf"), Export({"Apple Pie"}));
    WriteFileBytes(dir.File("cut.mmf"), CutOff);
    WriteFileBytes(dir.File("RECIPE.TXT"), "");
    const RunResult run = RunProgram(Program, c.arguments, dir.Path(), c.answer);
    EXPECT_EQ(run.ExitCode, c.exit_code);
    EXPECT_TRUE(SameBytes(run.Errors, c.errors));
    EXPECT_TRUE(run.Output.ends_with(c.errors));
  }
#ifndef _WIN32
  // A write that fails: RECIPE.TXT outgrows a file-size limit of the shell.
  TempDir dir;
  std::vector<std::string> titles;
  for (int i = 1; i <= 200; ++i) titles.push_back("Dish " + std::to_string(i));
  WriteFileBytes(dir.File("a.mmf"), Export(titles));
  const RunResult run = RunProgram(
      "/bin/sh", {"-c", "ulimit -f 8 && exec \"$0\" a.mmf", Program}, dir.Path(), "Y");
  const std::string stop = "Error writing RECIPE.TXT: File too large\n";
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(SameBytes(run.Errors, stop));
  EXPECT_TRUE(run.Output.ends_with(stop));
#endif
}

// A source that opens but cannot be read, and a pipe whose scratch copy
// cannot be made, are no missing files: the line says what failed and why,
// with exit code 1, and RECIPE.TXT is not touched.
TEST(MastimptStops, FailedFirstReadsAndScratchCopiesSayWhatFailed) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes, /proc and file-size limits need a POSIX system";
#else
  TempDir dir;
  WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
  WriteFileBytes(dir.File("a-file"), "");
  // A file of /proc that opens and whose first read fails.
  {
    const RunResult run = RunProgram(Program, {"/proc/self/mem"}, dir.Path(), "Y");
    const std::string stop = "Error reading /proc/self/mem: Input/output error\n";
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(SameBytes(run.Output, ExpectedBanner(ProgramKind::Master) + stop));
    EXPECT_TRUE(SameBytes(run.Errors, stop));
  }
  struct Case {
    const char* name;
    std::string folder;
    std::string limit;  // a file-size limit for the shell, or empty
    std::string reason;
  };
  const Case cases[] = {
      {"a missing folder", dir.File("missing"), "", "No such file or directory"},
      {"a file for a folder", dir.File("a-file"), "", "Not a directory"},
      {"a scratch file that outgrows its limit", dir.Path(), "ulimit -f 1 && ", "File too large"},
  };
  const std::string source = Export({"Apple Pie", "Bean Soup"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = dir.File("pipe");
    const std::string big = source + std::string(4096, ' ') + "\r\n";
    const int writer = StartFifoWriter(fifo, big);
    ASSERT_GT(writer, 0);
    SetEnvironmentValue("TMPDIR", c.folder.c_str());
    const RunResult run = RunProgram(
        "/bin/sh", {"-c", c.limit + "exec \"$0\" \"$1\"", Program, fifo}, dir.Path(), "Y");
    SetEnvironmentValue("TMPDIR", nullptr);
    StopFifoWriter(writer);
    std::filesystem::remove(fifo);
    const std::string stop =
        "Error copying " + fifo + " into a scratch file in " + c.folder + ": " + c.reason + "\n";
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(SameBytes(run.Output, ExpectedBanner(ProgramKind::Master) + stop));
    EXPECT_TRUE(SameBytes(run.Errors, stop));
  }
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), "corrected by hand\r\n"));
#endif
}

// A failed allocation, wherever it happens, ends with the insufficient-
// memory stop and its code, never with an abort. The run goes under a
// range of address-space limits, so that allocations at start-up, of
// RECIPE.TXT's buffers and while converting all fail in one of them.
TEST(MastimptStops, AFailedAllocationEndsWithTheMemoryStop) {
#if defined(_WIN32)
  GTEST_SKIP() << "an address-space limit needs a POSIX system";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#else
  TempDir dir;
  std::vector<std::string> titles;
  for (int i = 1; i <= 300; ++i) titles.push_back("Dish " + std::to_string(i));
  WriteFileBytes(dir.File("a.mmf"), Export(titles));
  const std::string stop_start = "\n Fatal Error : Insufficient Memory \n";
  int stops = 0;
  int ends = 0;
  for (int limit_kb = 2000; limit_kb <= 40000; limit_kb += 1000) {
    SCOPED_TRACE(limit_kb);
    const RunResult run = RunProgram(
        "/bin/sh",
        {"-c", "ulimit -v " + std::to_string(limit_kb) + " && exec \"$0\" a.mmf", Program},
        dir.Path(), "Y");
    if (run.ExitCode == 0) {
      ++ends;
      EXPECT_TRUE(run.Output.ends_with(ExpectedSummary(ProgramKind::Master)));
      continue;
    }
    // Below some limit the shell or the loader fails before the program
    // runs, with a code of their own and no banner.
    if (run.Output.empty()) continue;
    ++stops;
    EXPECT_EQ(run.ExitCode, 5) << run.Output;
    const std::size_t stop = run.Output.find(stop_start);
    ASSERT_NE(stop, std::string::npos) << run.Output;
    EXPECT_TRUE(run.Errors.starts_with(stop_start)) << run.Errors;
  }
  EXPECT_GT(stops, 0);
  EXPECT_GT(ends, 0);
#endif
}

}  // namespace
}  // namespace mastimpt
