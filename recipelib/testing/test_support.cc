/*
 * Supplies scratch folders, byte-exact file access and whole checks that the tests of the programs
 * have in common. A check writes its sources into a TempDir, runs the program there directly or in
 * a terminal, and compares exit code, output and RECIPE.TXT before the folder is removed at the
 * end of the scope. Mismatching texts are shown through SameBytes, which makes control bytes
 * visible with Escaped.
 */
#include "recipelib/testing/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace recipelib::testing {

TempDir::~TempDir() {
  if (path_.empty()) return;
  // The overloads taking an error code are used throughout because an exception must not leave a
  // destructor.
  std::error_code ignored;
  // Make everything writable again first, so a test that took rights away
  // still leaves nothing behind.
  const std::filesystem::path path = FilePath(path_);
  // A folder is entered only on the increment after its own turn, so its rights are restored
  // before it is opened. increment is used because ++ would throw; on an error it ends the loop.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Changing permissions follows links, which could alter a file outside the folder.
    if (!it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path, ignored);
}

std::string TempDir::File(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

// Points TMPDIR of the whole process at a folder of its own, so the object has to exist before the
// runs it is meant to affect.
TemporaryFolderSetting::TemporaryFolderSetting() {
  const char* old = std::getenv("TMPDIR");
  had_old_ = old != nullptr;
  // Copied, because the pointer from getenv may not survive the change below.
  if (had_old_) old_ = old;
  SetEnvironmentValue("TMPDIR", dir_.Path().c_str());
}

TemporaryFolderSetting::~TemporaryFolderSetting() {
  // A variable that was not set is kept apart from one set to an empty text. The folder member is
  // destroyed after this body, when TMPDIR no longer names it.
  if (had_old_) {
    SetEnvironmentValue("TMPDIR", old_.c_str());
  } else {
    SetEnvironmentValue("TMPDIR", nullptr);
  }
}

// On an error is_empty gives false, so a folder that can't be read does not pass as empty.
bool TemporaryFolderSetting::Empty() const {
  std::error_code ignored;
  return std::filesystem::is_empty(dir_.Path(), ignored);
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  // Binary mode keeps CR LF and lone LF as given on every platform.
  std::ofstream out(FilePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as an empty string; a test that must tell the two apart asks
// FileExists.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(FilePath(path), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

Conversion ConvertInFolder(const std::string& program, const std::string& source,
                           std::string_view source_bytes, std::string_view answer,
                           const std::optional<std::string>& old_recipes,
                           const std::vector<std::string>& options) {
  TempDir dir;
  WriteFileBytes(dir.File(source), source_bytes);
  // Without old_recipes the program starts in a folder that has no RECIPE.TXT.
  if (old_recipes) WriteFileBytes(dir.File("RECIPE.TXT"), *old_recipes);
  Conversion result;
  std::vector<std::string> arguments = options;
  arguments.push_back(source);
  result.Run = RunProgram(program, arguments, dir.Path(), answer);
  // Has to be read here, since the folder goes when this function returns; it is empty if the run
  // left no file.
  result.Recipes = ReadFileBytes(dir.File("RECIPE.TXT"));
  return result;
}

void ExpectHelpAndVersionTouchNoFile(const std::string& program, std::string_view name,
                                     const std::string& dir) {
  WriteFileBytes(dir + "/RECIPE.TXT", "old");
  const RunResult version = RunProgram(program, {"--version"}, dir, "");
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_TRUE(
      version.Output.starts_with(std::string(name) + " (Mealwright conversion utilities) "));
  // One line end in all, so the version is a single line.
  EXPECT_EQ(std::count(version.Output.begin(), version.Output.end(), '\n'), 1);
  const RunResult help = RunProgram(program, {"--help"}, dir, "");
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_TRUE(help.Output.starts_with("Usage: " + std::string(name)));
  EXPECT_EQ(ReadFileBytes(dir + "/RECIPE.TXT"), "old");
}

void ExpectBreakKeyAtTheQuestionKeepsRecipeTxt(const std::string& program,
                                               const std::string& source,
                                               std::string_view source_bytes) {
  TempDir dir;
  WriteFileBytes(dir.File(source), source_bytes);
  WriteFileBytes(dir.File("RECIPE.TXT"), "corrected by hand\r\n");
  TerminalRun run = StartInTerminal(program, {source}, dir.Path());
  ASSERT_TRUE(WaitForScreenText(run, "recipes?  [Y/N]  "));
  // Only what appears after the key press is compared, so the screen up to the question is left
  // out.
  const std::size_t before = run.Screen.size();
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_EQ(run.Screen.substr(before), "^C\r\n");
  EXPECT_TRUE(TerminalIsCooked(run));
  EXPECT_EQ(ReadFileBytes(dir.File("RECIPE.TXT")), "corrected by hand\r\n");
}

void ExpectNoRecipeTxtLeftWithoutTheAnswerY(const std::string& program,
                                            const std::vector<std::string>& args,
                                            const InputFiles& inputs) {
  // Both keys must count as a no: q is expected to be echoed as N as well.
  for (const char* answer : {"n", "q"}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    TempDir dir;
    for (const auto& [name, bytes] : inputs) WriteFileBytes(dir.File(name), bytes);
    const RunResult run = RunProgram(program, args, dir.Path(), answer);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Output.find("[Y/N]  N\n"), std::string::npos);
    EXPECT_FALSE(FileExists(dir.File("RECIPE.TXT")));
  }
  // Where there are no pseudo-terminals, only the two piped answers are checked.
  if (!PseudoTerminalsAvailable()) return;
  SCOPED_TRACE("break key at the question");
  TempDir dir;
  for (const auto& [name, bytes] : inputs) WriteFileBytes(dir.File(name), bytes);
  TerminalRun run = StartInTerminal(program, args, dir.Path());
  // The file must be looked at while the program waits at the question; that it exists then gives
  // its absence after the break a meaning.
  ASSERT_TRUE(WaitForScreenText(run, "recipes?  [Y/N]  "));
  EXPECT_TRUE(FileExists(dir.File("RECIPE.TXT")));  // made, and locked, for the run
  TypeKeys(run, "\x03");
  EXPECT_EQ(WaitForTerminalExit(run), 255);
  EXPECT_FALSE(FileExists(dir.File("RECIPE.TXT")));
}

void ExpectPipeConvertsAsTheFile(const std::string& program, const std::string& file_name,
                                 const std::string& pipe_name, std::string_view bytes) {
  TempDir dir;
  // Set before both runs, so that the check at the end can tell whether temporary files were left
  // in TMPDIR.
  TemporaryFolderSetting scratch;
  WriteFileBytes(dir.File(file_name), bytes);
  const RunResult from_file = RunProgram(program, {file_name}, dir.Path(), "Y");
  // Kept now, because the second run in the same folder writes RECIPE.TXT again.
  const std::string from_file_recipes = ReadFileBytes(dir.File("RECIPE.TXT"));
  // Started before the program, since opening a pipe for reading waits until there is a writer.
  const int writer = StartFifoWriter(dir.File(pipe_name), bytes);
  const RunResult from_pipe = RunProgram(program, {pipe_name}, dir.Path(), "Y");
  StopFifoWriter(writer);
  EXPECT_EQ(from_pipe.ExitCode, 0);
  EXPECT_TRUE(SameBytes(from_pipe.Output, from_file.Output));
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("RECIPE.TXT")), from_file_recipes));
  EXPECT_TRUE(scratch.Empty());
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // Where char is signed, a byte such as E2 would be negative, pass as below 0x20 and print with
    // extra F digits.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      // Doubled, so that a backslash followed by n in the text can't be taken for a line end.
      out += "\\\\";
    } else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Shows up to 60 bytes before the difference: at byte 100 the excerpt covers bytes 40 to 199.
  // from never exceeds at, so it lies within both texts even when one is a prefix of the other.
  const std::size_t from = at > 60 ? at - 60 : 0;
  return ::testing::AssertionFailure()
         << "the texts differ from byte " << at << " on (actual " << actual.size()
         << " bytes, expected " << expected.size() << ")\n  actual:   ..."
         << Escaped(actual.substr(from, 160)) << "\n  expected: ..."
         << Escaped(expected.substr(from, 160));
}

std::string CorpusDirectory() {
  const char* chosen = std::getenv("MEALWRIGHT_CORPUS_DIR");
  // The environment variable takes precedence over the folder compiled in; if the chosen one is
  // not a folder, the result is empty with no second try.
  const std::string dir = chosen != nullptr ? chosen : MEALWRIGHT_CORPUS_DIR;
  std::error_code ignored;
  if (!std::filesystem::is_directory(dir, ignored)) return {};
  // Whole, so that a program started in another directory finds it too.
  return std::filesystem::absolute(dir, ignored).string();
}

ShortText<79> PaddedTo79(std::string_view text) {
  // A text of length 5 gets 74 blanks; one of length 79 gets none.
  ShortText<79> padded = text;
  while (padded.Length() < 79) padded.Append(' ');
  return padded;
}

}  // namespace recipelib::testing
