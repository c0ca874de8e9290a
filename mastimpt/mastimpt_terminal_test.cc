// MASTIMPT on a terminal of its own: the keys that end the pauses, the keys
// that do not, no type-ahead left for the shell, the question shown on the
// terminal when the output goes to a file, a plain terminal without escape
// sequences, a source that never ends or never comes, which the break key
// and SIGTERM end at once all the same, and the signals that end a run
// (SIGTERM, SIGHUP, SIGQUIT), alone or two back to back as a closed
// terminal window sends them, each leaving whole records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/recipe_format.h"
#include "recipelib/testing/expected_screens.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::DosLines;
using recipelib::testing::NextSeeded;
using recipelib::testing::Escaped;
using recipelib::testing::PseudoTerminalsAvailable;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::SameBytes;
using recipelib::testing::StartInTerminal;
using recipelib::testing::TempDir;
using recipelib::testing::TerminalIsCooked;
using recipelib::testing::TerminalOptions;
using recipelib::testing::TerminalProgramRunning;
using recipelib::testing::TerminalRun;
using recipelib::testing::TerminalTypeAhead;
using recipelib::testing::TypeKeys;
using recipelib::testing::WaitForScreenText;
using recipelib::testing::WaitForTerminalExit;
using recipelib::testing::WaitUntilCatching;
using recipelib::testing::WriteFileBytes;

const std::string Program = MASTIMPT_PATH;
const std::string Prompt = "recipes?  [Y/N]  ";
const std::string Header = "MMMMM----- Recipe via Meal-Master (tm) v8.05";

// 200 recipes: their pauses of 300 ms take a full minute.
constexpr int RecipeCount = 200;
constexpr auto PausesOfTheRun = std::chrono::seconds(60);

// An export of `count` small recipes titled R1, R2, ...
std::string Export(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) {
    lines.insert(lines.end(), {Header, " ", "Title: R" + std::to_string(k), "Categories: X",
                               "Yield: 1", " ", "1 c  Rice", " ", "Boil.", "", "MMMMM"});
  }
  lines.insert(lines.end(), {"", ""});
  return DosLines(lines);
}

class MastimptTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PseudoTerminalsAvailable()) {
      GTEST_SKIP() << "the terminal tests need a pseudo-terminal (POSIX only)";
    }
    WriteFileBytes(dir.File("big.mmf"), Export(RecipeCount));
  }

  // Starts big.mmf converting on a terminal: the answer Y, and the first
  // title shown.
  void StartConverting(TerminalRun& run) {
    run = StartInTerminal(Program, {"big.mmf"}, dir.Path());
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, "y");
    ASSERT_TRUE(WaitForScreenText(run, " R1\r\n"));
  }

  // RECIPE.TXT as a run with the answer piped in writes it.
  std::string PipedRecipes() {
    TempDir other;
    const RunResult piped = RunProgram(Program, {dir.File("big.mmf")}, other.Path(), "Y");
    EXPECT_EQ(piped.ExitCode, 0);
    return ReadFileBytes(other.File("RECIPE.TXT"));
  }

  TempDir dir;
};

TEST_F(MastimptTerminal, SpaceEnterOrEscEndThePauses) {
  const std::string expected_recipes = PipedRecipes();
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {{"Space", " "}, {"Enter", "\r"}, {"Esc", "\x1b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run;
    ASSERT_NO_FATAL_FAILURE(StartConverting(run));
    const auto pressed = std::chrono::steady_clock::now();
    TypeKeys(run, c.key);
    ASSERT_EQ(WaitForTerminalExit(run), 0);
    // Well before the pauses could have run out; the margin is wide on purpose.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, PausesOfTheRun / 2);
    // The titles still scroll to the end, and the records are the same.
    EXPECT_NE(run.Screen.find(" R200\r\n"), std::string::npos);
    EXPECT_NE(run.Screen.find("Steps for completion of conversion:"), std::string::npos);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), expected_recipes));
    EXPECT_TRUE(TerminalIsCooked(run));
  }
}

// With the answer from a file and the output on the terminal, the pause
// keys come from the terminal all the same.
TEST_F(MastimptTerminal, PauseKeysComeFromTheTerminalWhenTheAnswerIsPiped) {
  WriteFileBytes(dir.File("answer"), "Y");
  TerminalOptions options;
  options.InputPath = dir.File("answer");
  TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path(), options);
  ASSERT_TRUE(WaitForScreenText(run, " R1\r\n"));
  const auto pressed = std::chrono::steady_clock::now();
  TypeKeys(run, " ");
  ASSERT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, PausesOfTheRun / 2);
  EXPECT_NE(run.Screen.find(" R200\r\n"), std::string::npos);
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), PipedRecipes()));
  EXPECT_TRUE(TerminalIsCooked(run));
}

// A key typed before the question is shown does not answer it: the source
// comes through a named pipe only after the key was typed, so the key was
// surely there before the question.
TEST_F(MastimptTerminal, TypeAheadDoesNotAnswerTheQuestion) {
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
  TerminalRun run = StartInTerminal(Program, {"pipe"}, dir.Path());
  TypeKeys(run, "y");
  // The program waits to open the pipe; give it the export once it does.
  int writer = -1;
  for (int waited = 0; writer < 0 && waited < 10000; waited += 10) {
    writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) ::usleep(10000);
  }
  ASSERT_GE(writer, 0);
  ::fcntl(writer, F_SETFL, 0);
  const std::string bytes = Export(3);
  ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(writer);
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "n");
  EXPECT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_NE(run.Screen.find(Prompt + "N\r\n"), std::string::npos) << Escaped(run.Screen);
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), "corrected by hand\r\n"));
  EXPECT_TRUE(TerminalIsCooked(run));
}

TEST_F(MastimptTerminal, OtherKeysLeaveThePauses) {
  TerminalRun run;
  ASSERT_NO_FATAL_FAILURE(StartConverting(run));
  // Letters, an arrow key (its sequence opens with an Esc) and a function key.
  TypeKeys(run, "qx\x1b[A\x1bOP");
  ASSERT_TRUE(WaitForScreenText(run, " R5\r\n"));
  EXPECT_TRUE(TerminalProgramRunning(run));  // still converting
  EXPECT_EQ(run.Screen.find(" R200\r\n"), std::string::npos);
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_NE(run.Screen.find("^C\r\n"), std::string::npos);
  EXPECT_TRUE(TerminalIsCooked(run));
}

// Keys typed after the last one the program reads are dropped at its end,
// whichever way it ends.
TEST_F(MastimptTerminal, LeavesNoTypeAheadForTheShell) {
  struct Case {
    const char* name;
    const char* answer;  // typed at once, after the question shows
    int exit_code;
  };
  const Case cases[] = {
      {"answer N", "nzzz", 0},
      {"break key", "\x03zzz", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path());
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, c.answer);
    EXPECT_EQ(WaitForTerminalExit(run), c.exit_code);
    EXPECT_EQ(Escaped(TerminalTypeAhead(run)), "");
  }

  SCOPED_TRACE("normal end after a skip key");
  TerminalRun run;
  ASSERT_NO_FATAL_FAILURE(StartConverting(run));
  TypeKeys(run, " zzz");  // no pause reads the keys after the Space
  EXPECT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_EQ(Escaped(TerminalTypeAhead(run)), "");
}

// An export of `count` recipes titled B1, B2, ..., each with `lines`
// preparation lines of 60 characters.
std::string LargeExport(int count, int lines) {
  std::vector<std::string> all;
  for (int k = 1; k <= count; ++k) {
    all.insert(all.end(), {Header, " ", "Title: B" + std::to_string(k), "Categories: X",
                           "Yield: 1", " ", "1 c  Rice", " "});
    for (int i = 0; i < lines; ++i) {
      all.push_back("Stir " + std::to_string(k) + "." + std::to_string(i) + std::string(50, 'x'));
    }
    all.insert(all.end(), {"", "MMMMM"});
  }
  all.insert(all.end(), {"", ""});
  return DosLines(all);
}

// The number of records in `kept` when it is the start of `all`, the
// RECIPE.TXT of a whole run, and ends where a record of it ends; -1
// otherwise.
int WholeRecordsOf(std::string_view kept, std::string_view all) {
  const std::string_view start = recipelib::RecordStartLine;
  if (!all.starts_with(kept)) return -1;
  if (kept.size() != all.size() && !all.substr(kept.size()).starts_with(start)) return -1;
  int records = 0;
  for (std::size_t at = kept.find(start); at != std::string::npos; at = kept.find(start, at + 1)) {
    ++records;
  }
  return records;
}

// True while `signal_number` waits to be taken by the process `pid`.
bool SignalPending(int pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ULL << (signal_number - 1);
  std::string line;
  while (std::getline(status, line)) {
    if ((line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) &&
        (std::stoull(line.substr(7), nullptr, 16) & bit) != 0) {
      return true;
    }
  }
  return false;
}

// Sends `signals` to `pid` one after the other, `gap` apart; a gap of 0
// sends the next one as soon as the process has taken the one before, so
// that the two are not merged into one.
void SendSignals(int pid, const std::vector<int>& signals, std::chrono::microseconds gap) {
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (i > 0 && gap.count() > 0) ::usleep(static_cast<useconds_t>(gap.count()));
    if (i > 0 && gap.count() == 0) {
      for (int tries = 0; tries < 100000 && SignalPending(pid, signals[i - 1]); ++tries) {
      }
    }
    ::kill(pid, signals[i]);
  }
}

// The exit code of a run ended by one of `signals`.
bool EndedByOneOf(int code, const std::vector<int>& signals) {
  for (const int signal_number : signals) {
    if (code == 128 + signal_number) return true;
  }
  return false;
}

TEST_F(MastimptTerminal, SigquitKeepsTheFinishedRecordsAsSigtermDoes) {
  const std::string all = PipedRecipes();
  TerminalRun run;
  ASSERT_NO_FATAL_FAILURE(StartConverting(run));
  ASSERT_TRUE(WaitForScreenText(run, " R5\r\n"));
  ::kill(run.Pid, SIGQUIT);
  EXPECT_EQ(WaitForTerminalExit(run), 128 + SIGQUIT);
  EXPECT_TRUE(TerminalIsCooked(run));
  // R1 to R4 were finished before the fifth title showed.
  const int records = WholeRecordsOf(ReadFileBytes(dir.File("RECIPE.TXT")), all);
  EXPECT_GE(records, 4);
  EXPECT_LT(records, RecipeCount);
  EXPECT_FALSE(std::filesystem::exists(dir.File("core")));
}

// The signals that end a run, alone or two back to back (closing a terminal
// window sends SIGHUP twice, about 0.2 ms apart), at moments spread over a
// run that writes its records to the disk without pauses: whatever the
// moment, RECIPE.TXT holds whole records, the start of what the whole run
// writes.
TEST_F(MastimptTerminal, EndingSignalsAtAnyMomentKeepWholeRecords) {
  WriteFileBytes(dir.File("large.mmf"), LargeExport(8, 4000));
  TempDir other;
  ASSERT_EQ(RunProgram(Program, {dir.File("large.mmf")}, other.Path(), "Y").ExitCode, 0);
  const std::string all = ReadFileBytes(other.File("RECIPE.TXT"));
  struct Case {
    const char* name;
    std::vector<int> signals;
  };
  const Case cases[] = {
      {"SIGQUIT", {SIGQUIT}},
      {"SIGHUP twice", {SIGHUP, SIGHUP}},
      {"SIGTERM and SIGQUIT", {SIGTERM, SIGQUIT}},
  };
  unsigned seed = 26;
  for (const Case& c : cases) {
    for (int moment = 0; moment < 6; ++moment) {
      const auto delay = std::chrono::microseconds(NextSeeded(seed, 150000));
      const auto gap = std::chrono::microseconds(NextSeeded(seed, 500));
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(delay.count()) + " us, " +
                   std::to_string(gap.count()) + " us apart");
      std::filesystem::remove(dir.File("RECIPE.TXT"));
      TerminalRun run = StartInTerminal(Program, {"large.mmf"}, dir.Path(),
                                        {.Term = "xterm", .OutputPath = dir.File("log.txt"), .InputPath = ""});
      ASSERT_TRUE(WaitForScreenText(run, Prompt));
      TypeKeys(run, "y");
      ::usleep(static_cast<useconds_t>(delay.count()));
      SendSignals(run.Pid, c.signals, gap);
      const int code = WaitForTerminalExit(run);
      EXPECT_TRUE(code == 0 || EndedByOneOf(code, c.signals)) << code;
      EXPECT_TRUE(TerminalIsCooked(run));
      const std::string kept = ReadFileBytes(dir.File("RECIPE.TXT"));
      EXPECT_GE(WholeRecordsOf(kept, all), 0) << kept.size() << " bytes kept";
    }
  }
}

// A record of several megabytes goes to the disk before it is finished. The
// signals come while it does, when the program is nowhere near a place
// where it looks for them: a second one (or SIGQUIT alone, before) ended the
// program with the record cut off in the middle.
TEST_F(MastimptTerminal, EndingSignalsWhileALongRecordIsWrittenKeepWholeRecords) {
  std::vector<std::string> lines;
  const auto add_recipe = [&lines](const std::string& title, int steps) {
    lines.insert(lines.end(), {Header, " ", "Title: " + title, "Categories: X", "Yield: 1", " ",
                               "1 c  Rice", " "});
    for (int i = 0; i < steps; ++i) {
      lines.push_back("Stir " + std::to_string(i) + " " + std::string(50, 'x'));
    }
    lines.insert(lines.end(), {"", "MMMMM"});
  };
  add_recipe("Small", 3);
  add_recipe("Other", 3);
  add_recipe("Long", 200000);
  add_recipe("Last", 3);
  lines.insert(lines.end(), {"", ""});
  WriteFileBytes(dir.File("long.mmf"), DosLines(lines));
  TempDir other;
  ASSERT_EQ(RunProgram(Program, {dir.File("long.mmf")}, other.Path(), "Y").ExitCode, 0);
  const std::string all = ReadFileBytes(other.File("RECIPE.TXT"));
  const std::string_view start = recipelib::RecordStartLine;
  const std::size_t before_long = all.find(start, all.find(start, 1) + 1);
  ASSERT_NE(before_long, std::string::npos);
  ASSERT_GT(all.size() - before_long, 10u * 1024u * 1024u);
  struct Case {
    const char* name;
    std::vector<int> signals;
    std::chrono::microseconds gap;
  };
  const Case cases[] = {
      {"SIGHUP twice", {SIGHUP, SIGHUP}, std::chrono::microseconds(0)},
      {"SIGHUP twice, 0.2 ms apart", {SIGHUP, SIGHUP}, std::chrono::microseconds(200)},
      {"SIGQUIT", {SIGQUIT}, std::chrono::microseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.File("RECIPE.TXT"));
    TerminalRun run = StartInTerminal(Program, {"long.mmf"}, dir.Path(),
                                      {.Term = "xterm", .OutputPath = dir.File("log.txt"), .InputPath = ""});
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, "y");
    // Once the file holds more than the two records before it, the long
    // record is on its way to the disk.
    bool writing = false;
    for (int waited = 0; waited < 20000 && !writing; ++waited) {
      std::error_code ignored;
      const auto size = std::filesystem::file_size(dir.File("RECIPE.TXT"), ignored);
      writing = !ignored && size > before_long && size < all.size();
      if (!writing) ::usleep(500);
    }
    ASSERT_TRUE(writing);
    SendSignals(run.Pid, c.signals, c.gap);
    EXPECT_TRUE(EndedByOneOf(WaitForTerminalExit(run), c.signals));
    EXPECT_TRUE(TerminalIsCooked(run));
    const std::string kept = ReadFileBytes(dir.File("RECIPE.TXT"));
    EXPECT_GE(WholeRecordsOf(kept, all), 2) << kept.size() << " bytes kept";
  }
}

TEST_F(MastimptTerminal, BreakKeyWhileRecordsAreHandedOverKeepsWholeRecords) {
  // Records of about 0.6 MB: every second one hands a block to the system,
  // which takes it while the next records are converted. The break key,
  // typed once the fourth title shows, leaves the first three records or
  // more, each whole, as a run to the end writes them.
  WriteFileBytes(dir.File("large.mmf"), LargeExport(6, 10000));
  TempDir other;
  ASSERT_EQ(RunProgram(Program, {dir.File("large.mmf")}, other.Path(), "Y").ExitCode, 0);
  const std::string all = ReadFileBytes(other.File("RECIPE.TXT"));
  ASSERT_GT(all.size(), 3u * 1024u * 1024u);
  TerminalRun run = StartInTerminal(Program, {"large.mmf"}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "y");
  ASSERT_TRUE(WaitForScreenText(run, " B4\r\n"));
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  const std::string kept = ReadFileBytes(dir.File("RECIPE.TXT"));
  const std::string_view start = recipelib::RecordStartLine;
  std::size_t records = 0;
  for (std::size_t at = kept.find(start); at != std::string::npos; at = kept.find(start, at + 1)) {
    ++records;
  }
  EXPECT_GE(records, 3u);
  EXPECT_TRUE(SameBytes(kept, all.substr(0, kept.size())));
  EXPECT_TRUE(kept.size() == all.size() || all.substr(kept.size()).starts_with(start))
      << kept.size() << " bytes kept";
  EXPECT_TRUE(TerminalIsCooked(run));
}

// RECIPE.TXT swapped for a link to the source while the question waits:
// the file opened before is the one emptied and written, and the source
// stays whole.
TEST_F(MastimptTerminal, RecipeTxtSwappedForALinkAtTheQuestionLeavesTheSource) {
  WriteFileBytes(dir.File("small.mmf"), Export(3));
  WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
  TempDir other;
  ASSERT_EQ(RunProgram(Program, {dir.File("small.mmf")}, other.Path(), "Y").ExitCode, 0);
  TerminalRun run = StartInTerminal(Program, {"small.mmf"}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  std::filesystem::rename(dir.File("RECIPE.TXT"), dir.File("opened.txt"));
  std::filesystem::create_symlink("small.mmf", dir.File("RECIPE.TXT"));
  TypeKeys(run, "y");
  EXPECT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("small.mmf")), Export(3)));
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("opened.txt")),
                        ReadFileBytes(other.File("RECIPE.TXT"))));
}

// A second run while the first waits at its question is refused and
// touches nothing; the first converts as ever.
TEST_F(MastimptTerminal, SecondRunInTheFolderIsRefused) {
  WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
  const std::string expected = PipedRecipes();
  TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path(),
                                    {.Term = "xterm", .OutputPath = dir.File("log.txt"), .InputPath = ""});
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  for (const char* answer : {"Y", "N"}) {
    SCOPED_TRACE(answer);
    const RunResult second = RunProgram(Program, {"big.mmf"}, dir.Path(), answer);
    EXPECT_EQ(second.ExitCode, 1);
    EXPECT_TRUE(second.Output.ends_with("\nError: RECIPE.TXT is in use by another run\n"))
        << Escaped(second.Output);
    EXPECT_EQ(ReadFileBytes(dir.File("RECIPE.TXT")), "corrected by hand\r\n");
  }
  TypeKeys(run, "y");
  EXPECT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), expected));
}

// The terminal window closed at the question (SIGHUP twice): a RECIPE.TXT
// that the run made goes again, an old one stays as it was.
TEST_F(MastimptTerminal, WindowClosedAtTheQuestionLeavesRecipeTxtAsItWas) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "an old RECIPE.TXT" : "none before");
    std::filesystem::remove(dir.File("RECIPE.TXT"));
    if (old) WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
    TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path());
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    SendSignals(run.Pid, {SIGHUP, SIGHUP}, std::chrono::microseconds(0));
    EXPECT_EQ(WaitForTerminalExit(run), 128 + SIGHUP);
    EXPECT_TRUE(TerminalIsCooked(run));
    if (old) {
      EXPECT_EQ(ReadFileBytes(dir.File("RECIPE.TXT")), "corrected by hand\r\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir.File("RECIPE.TXT")));
    }
  }
}

TEST_F(MastimptTerminal, QuestionShownWhenOutputIsAFile) {
  TempDir other;
  const RunResult piped = RunProgram(Program, {dir.File("big.mmf")}, other.Path(), "N");
  const std::string log = dir.File("log.txt");
  TerminalRun run = StartInTerminal(Program, {"big.mmf"}, dir.Path(),
                                    {.Term = "xterm", .OutputPath = log, .InputPath = ""});
  ASSERT_TRUE(WaitForScreenText(run, Prompt));
  TypeKeys(run, "n");
  EXPECT_EQ(WaitForTerminalExit(run), 0);
  EXPECT_TRUE(SameBytes(run.Screen, "\r\n    Start conversion of 200 recipes?  [Y/N]  N\r\n\r\n"));
  // The file receives what a redirected run always wrote.
  EXPECT_TRUE(SameBytes(ReadFileBytes(log), piped.Output));
  EXPECT_TRUE(TerminalIsCooked(run));
}

TEST_F(MastimptTerminal, PlainTerminalGetsNoEscape) {
  WriteFileBytes(dir.File("small.mmf"), Export(2));
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    TerminalRun run = StartInTerminal(Program, {"small.mmf"}, dir.Path(),
                                      {.Term = term, .OutputPath = "", .InputPath = ""});
    ASSERT_TRUE(WaitForScreenText(run, Prompt));
    TypeKeys(run, "y");
    EXPECT_EQ(WaitForTerminalExit(run), 0);
    EXPECT_NE(run.Screen.find(" R2\r\n"), std::string::npos);
    EXPECT_EQ(run.Screen.find('\x1b'), std::string::npos) << Escaped(run.Screen);
  }
}

enum class Source {
  EndlessDevice,  // /dev/zero: bytes without end and never a line end
  EndlessPipe,    // a FIFO through which a child writes one line without end
  SilentFifo,     // a FIFO that nobody opens for writing: the open waits
};

// A child that writes one endless line into the FIFO at `path` until the
// reader goes away.
pid_t StartEndlessWriter(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    const int fd = ::open(path.c_str(), O_WRONLY);
    const std::string line(64 * 1024, 'a');
    while (fd >= 0 && ::write(fd, line.data(), line.size()) > 0) {
    }
    _exit(0);
  }
  return pid;
}

void StopChild(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(MastimptStuckSource, BreakKeyAndSigtermEndAReadOrOpenThatNeverFinishes) {
  struct Case {
    const char* name;
    Source source;
    bool break_key;  // else SIGTERM
  };
  const Case cases[] = {
      {"break key, a device without end", Source::EndlessDevice, true},
      {"break key, a pipe of one endless line", Source::EndlessPipe, true},
      {"break key, a FIFO nobody writes", Source::SilentFifo, true},
      {"SIGTERM, a device without end", Source::EndlessDevice, false},
      {"SIGTERM, a FIFO nobody writes", Source::SilentFifo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string source = "/dev/zero";
    if (c.source != Source::EndlessDevice) {
      source = dir.File("FIFO.MMF");
      ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    }
    const pid_t writer = c.source == Source::EndlessPipe ? StartEndlessWriter(source) : -1;
    TerminalRun run = StartInTerminal(Program, {source}, dir.Path());
    ASSERT_TRUE(WaitUntilCatching(run, c.break_key ? SIGINT : SIGTERM));
    const auto sent = std::chrono::steady_clock::now();
    if (c.break_key) {
      TypeKeys(run, "\x03");
    } else {
      ::kill(run.Pid, SIGTERM);
    }
    const int code = WaitForTerminalExit(run);
    const auto took = std::chrono::steady_clock::now() - sent;
    StopChild(writer);
    // A generous bound: the run ends at once, not after the source.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_TRUE(TerminalIsCooked(run));
    if (c.break_key) {
      EXPECT_EQ(code, 255);
      EXPECT_TRUE(run.Screen.ends_with("^C\r\n")) << recipelib::testing::Escaped(run.Screen);
    } else {
      EXPECT_EQ(code, 128 + SIGTERM);
    }
  }
}

}  // namespace
}  // namespace mastimpt
