// Test-only helpers: temporary directories, files as bytes, running a
// program or a piece of this process with given standard input, capturing
// what it shows, and a byte-for-byte comparison that shows where two texts
// part.
#ifndef RECIPELIB_TESTING_TEST_SUPPORT_H_
#define RECIPELIB_TESTING_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recipelib/short_text.h"

namespace recipelib::testing {

// A fresh directory under the system's temporary folder, removed with all
// its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// The path of a file name as the programs hold it (UTF-8 on Windows), for
// std::filesystem and the file streams.
std::filesystem::path FilePath(const std::string& name);

// Points TMPDIR at a fresh folder while it lives (programs started then
// inherit it), and puts the old value back when it goes.
class TemporaryFolderSetting {
 public:
  TemporaryFolderSetting();
  ~TemporaryFolderSetting();
  TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
  TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

  // True when nothing is left in the folder.
  bool Empty() const;

 private:
  TempDir dir_;
  bool had_old_ = false;
  std::string old_;
};

void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

struct RunResult {
  int ExitCode = -1;   // the exit code, or 128 + signal number after a signal
  std::string Output;  // everything written to standard output
  std::string Errors;  // everything written to standard error (RunProgram only)
};

// Runs `program` with `args` in directory `dir`, `input` on its standard
// input (closed after it), and collects its standard output and its
// standard error.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, std::string_view input);

// Puts a RECIPE.TXT holding "old" in `dir`, runs `program` there with
// "--version" alone and with "--help" alone, and expects each to end with 0,
// the version as one line that begins with `name` and the usage text with
// "Usage: " and `name`, and RECIPE.TXT left as it was.
void ExpectHelpAndVersionTouchNoFile(const std::string& program, std::string_view name,
                                     const std::string& dir);

// What a conversion left: the run, and RECIPE.TXT (empty when none).
struct Conversion {
  RunResult Run;
  std::string Recipes;
};

// Puts `source` holding `source_bytes` in a fresh folder, and RECIPE.TXT
// holding `old_recipes` when given, and runs `program` there on `source`
// (after `options`) with `answer` on its standard input.
Conversion ConvertInFolder(const std::string& program, const std::string& source,
                           std::string_view source_bytes, std::string_view answer,
                           const std::optional<std::string>& old_recipes = std::nullopt,
                           const std::vector<std::string>& options = {});

// Runs `program` as RunProgram does, with the descriptors `closed` (among 0,
// 1 and 2) closed as it starts. Nothing is collected from a closed standard
// output.
RunResult RunProgramWithClosedDescriptors(const std::string& program,
                                          const std::vector<std::string>& args,
                                          const std::string& dir, std::string_view input,
                                          const std::vector<int>& closed);

// Runs `body` in a child process of this test, in directory `dir` (empty:
// stay), with `input` on standard input, and collects its standard output
// and the code it ends with (0 when `body` returns).
RunResult RunInChild(const std::function<void()>& body, const std::string& dir,
                     std::string_view input);

// True where RunInChild forks this process (POSIX systems); on Windows each
// child run starts the test program afresh, which is much slower, so that
// tests of hundreds of child runs (the file-fault sweeps) skip themselves
// there and leave them to the POSIX builds.
bool ChildRunsAreForks();

// True where programs can be run on a pseudo-terminal (POSIX systems). On
// Windows the terminal tests skip themselves and the helpers below do
// nothing: a Windows console cannot be driven from a test that way.
bool PseudoTerminalsAvailable();

// Makes a named pipe at `path` and starts a child process that writes
// `bytes` into it once a reader has opened it; returns the child's id.
int StartFifoWriter(const std::string& path, std::string_view bytes);

// Waits for the writer of StartFifoWriter to end, and ends it when it still
// waits for a reader that never came.
void StopFifoWriter(int pid);

// Converts `bytes` with `program` twice in a fresh folder, answer "Y": from
// the file `file_name`, then from the named pipe `pipe_name` fed the same
// bytes; expects the same console output and RECIPE.TXT from both, and the
// scratch copy of the pipe gone afterwards.
void ExpectPipeConvertsAsTheFile(const std::string& program, const std::string& file_name,
                                 const std::string& pipe_name, std::string_view bytes);

// A program running on a pseudo-terminal of its own, for the tests of the
// terminal path (raw keys, no echo, the break key).
struct TerminalRun {
  int Master = -1;     // our side of the terminal
  int Pid = -1;        // the program
  std::string Screen;  // everything it has shown so far
  int ExitCode = -1;
};

// How the program sees its terminal: the TERM it finds, a file that takes
// its standard output instead of the terminal, and a file that gives its
// standard input instead of the terminal (empty: the terminal).
struct TerminalOptions {
  std::string Term = "xterm";
  std::string OutputPath;
  std::string InputPath;
};

// Starts `program` in `dir` with a new pseudo-terminal as its standard input
// and output (and its controlling terminal).
TerminalRun StartInTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, const TerminalOptions& options = {});

// Reads what the program shows until `text` has appeared; false when it has
// not within ten seconds or the program ended first.
bool WaitForScreenText(TerminalRun& run, std::string_view text);

// Waits until the program catches `signal_number` with a handler of its own,
// so that the signal reaches the program and not the default action; false
// when it does not within ten seconds or has ended.
bool WaitUntilCatching(const TerminalRun& run, int signal_number);

// Waits, without reading it, until the program has shown something that has
// not been read yet; false when nothing comes within ten seconds.
bool WaitForUnreadScreen(const TerminalRun& run);

// Types `keys` on the terminal.
void TypeKeys(TerminalRun& run, std::string_view keys);

// Reads the rest of what the program shows and waits for its end; returns
// its exit code (128 + signal number after a signal).
int WaitForTerminalExit(TerminalRun& run);

// True while the program has not ended.
bool TerminalProgramRunning(const TerminalRun& run);

// True when the terminal is back in its ordinary mode: echo and line input.
bool TerminalIsCooked(const TerminalRun& run);

// After the program's end: the keys typed on its terminal that are still
// there to be read, as the shell would read them next.
std::string TerminalTypeAhead(const TerminalRun& run);

// Puts `source` holding `source_bytes` and a RECIPE.TXT corrected by hand
// in a fresh folder, starts `program` on `source` in a terminal and types the
// break key at its question; expects the end with 255 after "^C", the
// terminal back in its ordinary mode and RECIPE.TXT as it was.
void ExpectBreakKeyAtTheQuestionKeepsRecipeTxt(const std::string& program,
                                               const std::string& source,
                                               std::string_view source_bytes);

// The input files of a run: names and bytes.
using InputFiles = std::vector<std::pair<std::string, std::string>>;

// Puts `inputs` in a fresh folder without RECIPE.TXT and runs `program`
// there with `args`, once with the answer "N", once with the end of the
// input for an answer and, on a terminal (POSIX), once with the break key
// at the question; expects the end the program chooses for each (exit
// code 0, 0 and 255) and no RECIPE.TXT afterwards: the run leaves no file
// it made and never wrote.
void ExpectNoRecipeTxtLeftWithoutTheAnswerY(const std::string& program,
                                            const std::vector<std::string>& args,
                                            const InputFiles& inputs);

// Makes `link` a symbolic link to `target`; false where the system or the
// user's rights allow none (Windows, mostly), and the caller leaves out what
// needs the link.
bool MakeSymbolicLink(const std::string& target, const std::string& link);

// Sets the environment variable `name` to `value` in this process, or
// removes it when `value` is null.
void SetEnvironmentValue(const char* name, const char* value);

// A file on which every write fails for want of space (/dev/full), or an
// empty text on a system that has none (Windows).
std::string FullDiskFile();

// Succeeds when the two byte strings are equal; otherwise tells the first
// differing offset and shows both around it with CR, LF and bytes outside
// printable ASCII escaped.
::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected);

// `text` with CR, LF, tabs and bytes outside 0x20-0x7E written as escapes.
std::string Escaped(std::string_view text);

// The directory of the shared Meal-Master corpus as the build was told it
// (or as the environment variable MEALWRIGHT_CORPUS_DIR says, when set), or
// an empty string when it is not there.
std::string CorpusDirectory();

// `text` followed by blanks up to 79 characters.
ShortText<79> PaddedTo79(std::string_view text);

// The next number from 0 to below - 1 of the fixed sequence that `seed`
// stands at, the same in every run and on every system: for tests that try
// many generated texts.
inline unsigned NextSeeded(unsigned& seed, unsigned below) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) % below;
}

}  // namespace recipelib::testing

namespace recipelib {
// Lets a failing expectation print a ShortText as text.
template <std::size_t N>
void PrintTo(const ShortText<N>& text, std::ostream* os) {
  *os << '"' << testing::Escaped(text.View()) << '"';
}
}  // namespace recipelib

#endif  // RECIPELIB_TESTING_TEST_SUPPORT_H_
