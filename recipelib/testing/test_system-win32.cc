#include "recipelib/testing/test_support.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "recipelib/platform/console.h"
#include "recipelib/platform/wide_text.h"

// Windows has no fork: RunInChild starts this test program again with a
// filter for the running test, which repeats the test up to the same call
// and runs only that call's body, with the directory, input and output of
// the first run. The results of the calls before it are handed over, so that
// the repeat takes the same path through the test. The repeat makes folders
// of its own, so a body names its files relative to `dir`, not by the paths
// of the test's own folders.

namespace recipelib::testing {
namespace {

using platform::Utf8FromWide;
using platform::WideFromUtf8;

// Names the call a started copy of the test program is to run, and where
// its input, its output and the results before it are.
constexpr wchar_t ChildRunVariable[] = L"MEALWRIGHT_CHILD_RUN";

std::string FullPath(const std::string& name) {
  std::error_code ignored;
  const std::filesystem::path whole = std::filesystem::absolute(FilePath(name), ignored);
  return Utf8FromWide(whole.wstring());
}

// A new empty file in the temporary folder.
std::string TemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0) return {};
  if (::GetTempFileNameW(folder, L"mwt", 0, name) == 0) return {};
  return Utf8FromWide(name);
}

void RemoveFile(const std::string& name) { ::DeleteFileW(WideFromUtf8(name).c_str()); }

// A handle that a started program inherits: `name` opened for reading, or
// created empty for writing.
HANDLE InheritableFile(const std::string& name, bool writing) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(WideFromUtf8(name).c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One argument of a command line, quoted so that the C runtime of the
// started program splits it off again unchanged.
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// Starts `program` with `command_line`, in `dir` (empty: this one), with the
// given standard handles, and waits for its end; returns its exit code, or
// -1 when it could not be started.
int StartAndWait(const std::wstring& program, std::wstring command_line, const std::string& dir,
                 HANDLE input, HANDLE output, HANDLE errors = INVALID_HANDLE_VALUE) {
  HANDLE error = INVALID_HANDLE_VALUE;
  ::DuplicateHandle(::GetCurrentProcess(),
                    errors != INVALID_HANDLE_VALUE ? errors : ::GetStdHandle(STD_ERROR_HANDLE),
                    ::GetCurrentProcess(), &error, 0, TRUE, DUPLICATE_SAME_ACCESS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  const std::wstring wide_dir = WideFromUtf8(dir);
  // Under Wine a start now and then fails at once while other test programs
  // start theirs; a few more tries keep such a moment from failing a test.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, dir.empty() ? nullptr : wide_dir.c_str(), &startup,
                               &process);
  }
  if (error != INVALID_HANDLE_VALUE) ::CloseHandle(error);
  if (!started) {
    std::fprintf(stderr, "could not start the program (error %lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
    return -1;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// Runs `program` with its standard input read from a file that holds
// `input` and its standard output written to a file, which it returns.
RunResult RunWithFiles(const std::wstring& program, const std::wstring& command_line,
                       const std::string& dir, std::string_view input) {
  RunResult result;
  const std::string input_name = TemporaryFile();
  const std::string output_name = TemporaryFile();
  const std::string errors_name = TemporaryFile();
  WriteFileBytes(input_name, input);
  const HANDLE in = InheritableFile(input_name, false);
  const HANDLE out = InheritableFile(output_name, true);
  const HANDLE errors = InheritableFile(errors_name, true);
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
    result.ExitCode = StartAndWait(program, command_line, dir, in, out, errors);
  } else {
    std::fprintf(stderr, "could not open the files of a started program (error %lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
  }
  if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  if (errors != INVALID_HANDLE_VALUE) ::CloseHandle(errors);
  result.Output = ReadFileBytes(output_name);
  result.Errors = ReadFileBytes(errors_name);
  RemoveFile(input_name);
  RemoveFile(output_name);
  RemoveFile(errors_name);
  return result;
}

// The results of one test's RunInChild calls so far, as the file hands them
// to a started copy: for each, its exit code, its output's length and the
// output.
void WriteResults(const std::string& name, const std::vector<RunResult>& results) {
  std::string bytes;
  for (const RunResult& result : results) {
    const std::int64_t header[2] = {result.ExitCode,
                                    static_cast<std::int64_t>(result.Output.size())};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    bytes += result.Output;
  }
  WriteFileBytes(name, bytes);
}

std::vector<RunResult> ReadResults(const std::string& name) {
  const std::string bytes = ReadFileBytes(name);
  std::vector<RunResult> results;
  std::int64_t header[2];
  for (std::size_t at = 0; at + sizeof header <= bytes.size();) {
    bytes.copy(reinterpret_cast<char*>(header), sizeof header, at);
    at += sizeof header;
    RunResult result;
    result.ExitCode = static_cast<int>(header[0]);
    result.Output = bytes.substr(at, static_cast<std::size_t>(header[1]));
    at += result.Output.size();
    results.push_back(result);
  }
  return results;
}

// The full name of the running test, for --gtest_filter.
std::string RunningTest() {
  const ::testing::TestInfo* const test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return {};
  return std::string(test->test_suite_name()) + "." + test->name();
}

// What a started copy was told: the call to run and its files.
struct ChildRun {
  int Call = 0;
  std::string Results;
  std::string Input;
  std::string Output;
  std::string Dir;
};

bool ReadChildRun(ChildRun& run) {
  wchar_t value[4 * MAX_PATH * 2];
  const DWORD length = ::GetEnvironmentVariableW(ChildRunVariable, value, std::size(value));
  if (length == 0 || length >= std::size(value)) return false;
  const std::string all = Utf8FromWide(std::wstring_view(value, length));
  std::vector<std::string> fields;
  for (std::size_t from = 0;;) {
    const std::size_t bar = all.find('|', from);
    fields.push_back(all.substr(from, bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  // A copy must never start copies of its own.
  if (fields.size() != 5) _exit(125);
  run = {std::atoi(fields[0].c_str()), fields[1], fields[2], fields[3], fields[4]};
  return true;
}

// The calls of the running test so far, in the first run.
struct CallHistory {
  std::string Test;
  std::vector<RunResult> Results;
};

CallHistory history;

// The temporary folders a started copy made while it repeated its test: its
// destructors never run, so they go when it ends.
std::vector<std::string> copy_folders;

bool IsStartedCopy() { return ::GetEnvironmentVariableW(ChildRunVariable, nullptr, 0) > 0; }

void RemoveCopyFolders() {
  std::error_code ignored;
  for (const std::string& folder : copy_folders) {
    std::filesystem::remove_all(FilePath(folder), ignored);
  }
  copy_folders.clear();
}

// In a started copy: gives the handed-over result of an earlier call, or runs
// the body of the call it was started for and ends.
RunResult RunAsChild(const ChildRun& run, const std::function<void()>& body) {
  static std::vector<RunResult> before = ReadResults(run.Results);
  static int calls = 0;
  ++calls;
  if (calls < run.Call) {
    return calls <= static_cast<int>(before.size()) ? before[calls - 1] : RunResult{};
  }
  const HANDLE in = InheritableFile(run.Input, false);
  const HANDLE out = InheritableFile(run.Output, true);
  ::SetStdHandle(STD_INPUT_HANDLE, in);
  ::SetStdHandle(STD_OUTPUT_HANDLE, out);
  if (!run.Dir.empty() && !::SetCurrentDirectoryW(WideFromUtf8(run.Dir).c_str())) _exit(126);
  std::atexit(RemoveCopyFolders);
  body();
  platform::FlushConsole();
  RemoveCopyFolders();
  _exit(0);
}

}  // namespace

TempDir::TempDir() {
  std::error_code ignored;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ignored);
  static unsigned made = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path candidate =
        base / ("mealwright-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(::GetTickCount() % 100000) + "-" + std::to_string(++made));
    if (std::filesystem::create_directory(candidate, ignored)) {
      path_ = Utf8FromWide(candidate.wstring());
      if (IsStartedCopy()) copy_folders.push_back(path_);
      return;
    }
  }
}

std::filesystem::path FilePath(const std::string& name) {
  return std::filesystem::path(WideFromUtf8(name));
}

bool FileExists(const std::string& path) {
  return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, std::string_view input) {
  const std::wstring whole = WideFromUtf8(FullPath(program));
  std::wstring command_line = QuotedArgument(whole);
  for (const std::string& arg : args) command_line += L" " + QuotedArgument(WideFromUtf8(arg));
  return RunWithFiles(whole, command_line, dir, input);
}

RunResult RunInChild(const std::function<void()>& body, const std::string& dir,
                     std::string_view input) {
  ChildRun child;
  if (ReadChildRun(child)) return RunAsChild(child, body);

  const std::string test = RunningTest();
  if (history.Test != test) history = {test, {}};
  wchar_t self[MAX_PATH + 1];
  const DWORD self_length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  const std::wstring program(self, self_length);
  const std::wstring command_line =
      QuotedArgument(program) + L" " + QuotedArgument(WideFromUtf8("--gtest_filter=" + test));

  // The copy's own standard output carries the repeated test's report; the
  // body's output goes to the file named for it.
  child.Call = static_cast<int>(history.Results.size()) + 1;
  child.Results = TemporaryFile();
  child.Input = TemporaryFile();
  child.Output = TemporaryFile();
  child.Dir = dir.empty() ? std::string() : FullPath(dir);
  WriteResults(child.Results, history.Results);
  WriteFileBytes(child.Input, input);
  const std::string value = std::to_string(child.Call) + "|" + child.Results + "|" + child.Input +
                            "|" + child.Output + "|" + child.Dir;
  ::SetEnvironmentVariableW(ChildRunVariable, WideFromUtf8(value).c_str());
  const HANDLE none = InheritableFile("NUL", true);
  RunResult result;
  result.ExitCode = StartAndWait(program, command_line, "", none, none);
  ::CloseHandle(none);
  ::SetEnvironmentVariableW(ChildRunVariable, nullptr);
  result.Output = ReadFileBytes(child.Output);
  RemoveFile(child.Results);
  RemoveFile(child.Input);
  RemoveFile(child.Output);
  history.Results.push_back(result);
  return result;
}

// Closed standard descriptors, named pipes and signals are POSIX: the
// Windows build leaves out the tests that need them, and these do nothing.
RunResult RunProgramWithClosedDescriptors(const std::string& program,
                                          const std::vector<std::string>& args,
                                          const std::string& dir, std::string_view input,
                                          const std::vector<int>&) {
  return RunProgram(program, args, dir, input);
}

int StartFifoWriter(const std::string&, std::string_view) { return -1; }

void StopFifoWriter(int) {}

bool ChildRunsAreForks() { return false; }

bool PseudoTerminalsAvailable() { return false; }

TerminalRun StartInTerminal(const std::string&, const std::vector<std::string>&,
                            const std::string&, const TerminalOptions&) {
  return {};
}

bool WaitForScreenText(TerminalRun&, std::string_view) { return false; }

bool WaitUntilCatching(const TerminalRun&, int) { return false; }

bool WaitForUnreadScreen(const TerminalRun&) { return false; }

void TypeKeys(TerminalRun&, std::string_view) {}

int WaitForTerminalExit(TerminalRun& run) { return run.ExitCode; }

bool TerminalProgramRunning(const TerminalRun&) { return false; }

bool TerminalIsCooked(const TerminalRun&) { return false; }

std::string TerminalTypeAhead(const TerminalRun&) { return {}; }

// Windows makes symbolic links only with a right most users lack; a link
// that is reported made must also be there to be counted.
bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  const std::wstring wide_link = WideFromUtf8(link);
  if (!::CreateSymbolicLinkW(wide_link.c_str(), WideFromUtf8(target).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return false;
  }
  return ::GetFileAttributesW(wide_link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetEnvironmentValue(const char* name, const char* value) {
  ::_putenv_s(name, value != nullptr ? value : "");
}

std::string FullDiskFile() { return {}; }

}  // namespace recipelib::testing
