/*
 * Runs programs and test bodies in forked children, and drives programs on pseudo-terminals
 * through POSIX calls. Plain runs share one fork helper, which gives the child a temporary file as
 * input, reads its output to the end and only then collects its exit status. Terminal runs go in
 * steps: the start returns a TerminalRun with descriptor and process id, the waiting functions add
 * what they read to its Screen, and WaitForTerminalExit drains the rest and reaps the program. A
 * child that fails during its own setup ends with 126 or 127, so such codes may not come from the
 * program.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recipelib/platform/console.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::testing {
namespace {

// Feeds `input` to `fd` and closes it; a reader that stops early is fine.
void FeedAndClose(int fd, std::string_view input) {
  std::size_t done = 0;
  while (done < input.size()) {
    // A write may take only part of the bytes, so the next one resumes at `done`. On errors other
    // than EINTR the rest is dropped.
    const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string ReadAll(int fd) {
  std::string out;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Replaces this child process by `program` with `args`.
[[noreturn]] void ExecProgram(const std::string& program, const std::vector<std::string>& args) {
  // The pointers lead into `program` and `args`, which must stay alive until execv; the closing
  // null ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied from
  // the test process.
  _exit(127);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program killed by SIGKILL (9) gives 128 + 9 = 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Runs `child` in a fork with the input fed through a temporary file (so a
// large input never blocks) and standard output collected through a pipe;
// with `collect_errors`, standard error goes to a temporary file and is
// collected too, else it stays the test's own.
RunResult RunForked(const std::function<void()>& child, std::string_view input,
                    bool collect_errors = false) {
  // mkstemp writes the final name over the X's, so this array is later the path to open and
  // unlink.
  char input_path[] = "/tmp/mealwright-input-XXXXXX";
  const int input_fd = ::mkstemp(input_path);
  if (input_fd < 0) return {};
  FeedAndClose(input_fd, input);
  char errors_path[] = "/tmp/mealwright-errors-XXXXXX";
  const int errors_fd = collect_errors ? ::mkstemp(errors_path) : -1;
  int out_pipe[2];
  if (::pipe(out_pipe) != 0) return {};
  // Text still buffered at the fork would exist in both processes and could turn up again in the
  // collected output when the child flushes.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input_path, O_RDONLY);
    ::dup2(in, 0);
    ::close(in);
    ::dup2(out_pipe[1], 1);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    if (errors_fd >= 0) {
      ::dup2(errors_fd, 2);
      ::close(errors_fd);
    }
    child();
    _exit(127);
  }
  ::close(out_pipe[1]);
  RunResult result;
  // The read ends only when no write end is open, which is why the parent closes its own first.
  // Reading comes before waitpid because a child that fills the pipe blocks until someone reads.
  result.Output = ReadAll(out_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.ExitCode = ExitCodeOf(status);
  ::unlink(input_path);
  // The child wrote through a duplicate of this descriptor, which shares its file offset, so the
  // offset must go back to 0 before reading.
  if (errors_fd >= 0) {
    ::lseek(errors_fd, 0, SEEK_SET);
    result.Errors = ReadAll(errors_fd);
    ::unlink(errors_path);
  }
  return result;
}

}  // namespace

TempDir::TempDir() {
  char pattern[] = "/tmp/mealwright-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  // The path stays empty when the directory could not be made.
  path_ = made ? made : "";
}

bool FileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a symbolic link whose target is missing still counts as
  // existing.
  return ::lstat(path.c_str(), &info) == 0;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, std::string_view input) {
  return RunProgramWithClosedDescriptors(program, args, dir, input, {});
}

RunResult RunProgramWithClosedDescriptors(const std::string& program,
                                          const std::vector<std::string>& args,
                                          const std::string& dir, std::string_view input,
                                          const std::vector<int>& closed) {
  return RunForked(
      [&] {
        // Runs after RunForked has put its files on 0, 1 and 2, so these closes are what the
        // program finds. Standard error is collected only when 2 is not among them.
        for (const int fd : closed) ::close(fd);
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) _exit(126);
        ExecProgram(program, args);
      },
      input, std::find(closed.begin(), closed.end(), 2) == closed.end());
}

RunResult RunInChild(const std::function<void()>& body, const std::string& dir,
                     std::string_view input) {
  return RunForked(
      [&] {
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) _exit(126);
        body();
        // _exit flushes nothing, so the console output of `body` must be pushed out here. It also
        // runs no destructors, so the child's copies of the test's objects do not remove the
        // test's folders.
        platform::FlushConsole();
        _exit(0);
      },
      input);
}

int StartFifoWriter(const std::string& path, std::string_view bytes) {
  if (::mkfifo(path.c_str(), 0600) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    // Blocks until a reader opens the pipe. With SIGPIPE ignored, a reader that leaves early only
    // makes the write fail, and the child still ends with 0.
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    FeedAndClose(fd, bytes);
    _exit(0);
  }
  return pid;
}

void StopFifoWriter(int pid) {
  // Zero and negative ids mean process groups or all processes to kill and waitpid, so the -1 of a
  // failed start must stop here.
  if (pid <= 0) return;
  int status = 0;
  for (int waited = 0; waited < 2000; waited += 10) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    ::poll(nullptr, 0, 10);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

TerminalRun StartInTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, const TerminalOptions& options) {
  TerminalRun run;
  std::fflush(nullptr);
  int master = -1;
  // forkpty gives the child a new session with the terminal on descriptors 0, 1 and 2. The
  // redirections below replace only 1 or 0, so standard error still reaches the screen.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) _exit(126);
    ::setenv("TERM", options.Term.c_str(), 1);
    ::unsetenv("NO_COLOR");
    if (!options.OutputPath.empty()) {
      const int out = ::open(options.OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(126);
      ::dup2(out, STDOUT_FILENO);
      ::close(out);
    }
    if (!options.InputPath.empty()) {
      const int in = ::open(options.InputPath.c_str(), O_RDONLY);
      if (in < 0) _exit(126);
      ::dup2(in, STDIN_FILENO);
      ::close(in);
    }
    ExecProgram(program, args);
  }
  run.Master = master;
  run.Pid = pid;
  return run;
}

namespace {

// Reads what is there within `milliseconds`; false at the end of the output.
bool ReadScreen(TerminalRun& run, int milliseconds) {
  pollfd in{run.Master, POLLIN, 0};
  // A quiet interval counts as true, meaning not ended; callers limit how often they ask.
  if (::poll(&in, 1, milliseconds) <= 0) return true;
  char chunk[4096];
  const ssize_t n = ::read(run.Master, chunk, sizeof chunk);
  if (n <= 0) return false;  // EIO once the program has closed the terminal
  run.Screen.append(chunk, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

bool WaitForScreenText(TerminalRun& run, std::string_view text) {
  for (int waited = 0; waited < 10000; waited += 50) {
    // The search covers everything shown since the start, so text read by an earlier wait matches
    // at once.
    if (run.Screen.find(text) != std::string::npos) return true;
    if (!ReadScreen(run, 50)) return run.Screen.find(text) != std::string::npos;
  }
  return false;
}

bool WaitUntilCatching(const TerminalRun& run, int signal_number) {
  const std::string status_path = "/proc/" + std::to_string(run.Pid) + "/status";
  // Signal n is bit n - 1 of the mask: SIGINT (2) gives 0x2.
  const unsigned long long bit = 1ULL << (signal_number - 1);
  for (int waited = 0; waited < 10000; waited += 5) {
    // Opened anew in each round, since a fresh read is needed to see the current signal mask.
    std::ifstream status(status_path);
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0 && line.find("zombie") != std::string::npos) return false;
      if (line.rfind("SigCgt:", 0) != 0) continue;
      if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
    }
    ::poll(nullptr, 0, 5);
  }
  return false;
}

bool WaitForUnreadScreen(const TerminalRun& run) {
  for (int waited = 0; waited < 10000; waited += 5) {
    int unread = 0;
    // FIONREAD only counts the waiting bytes, so a later ReadScreen still gets them.
    if (::ioctl(run.Master, FIONREAD, &unread) == 0 && unread > 0) return true;
    ::poll(nullptr, 0, 5);
  }
  return false;
}

void TypeKeys(TerminalRun& run, std::string_view keys) {
  for (std::size_t done = 0; done < keys.size();) {
    // The bytes pass through the terminal's input handling: 0x03 raises SIGINT while ISIG is on,
    // and is an ordinary byte otherwise.
    const ssize_t n = ::write(run.Master, keys.data() + done, keys.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int WaitForTerminalExit(TerminalRun& run) {
  // The terminal reports its end (EIO) once the program has gone and all it
  // showed has been read.
  for (int waited = 0; waited < 10000 && ReadScreen(run, 50); waited += 50) {
  }
  // The output was drained first because a program blocked on a full terminal could not end. One
  // that still runs after this wait is killed, which normally gives 137.
  int status = 0;
  for (int waited = 0; waited < 10000; waited += 10) {
    if (::waitpid(run.Pid, &status, WNOHANG) == run.Pid) {
      run.ExitCode = ExitCodeOf(status);
      return run.ExitCode;
    }
    ::poll(nullptr, 0, 10);
  }
  ::kill(run.Pid, SIGKILL);
  ::waitpid(run.Pid, &status, 0);
  run.ExitCode = ExitCodeOf(status);
  return run.ExitCode;
}

bool TerminalIsCooked(const TerminalRun& run) {
  termios mode{};
  if (::tcgetattr(run.Master, &mode) != 0) return false;
  // ISIG is required too, so that the break key raises its signal again.
  return (mode.c_lflag & ECHO) != 0 && (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ISIG) != 0;
}

std::string TerminalTypeAhead(const TerminalRun& run) {
  const char* name = ::ptsname(run.Master);
  if (name == nullptr) return "(no terminal)";
  // O_NOCTTY keeps this from becoming the test's controlling terminal, and O_NONBLOCK keeps the
  // reads from hanging.
  const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (terminal < 0) return "(terminal not opened)";
  // Without line input every byte that waits can be read, a line or not.
  termios mode{};
  ::tcgetattr(terminal, &mode);
  // This mode is not put back and the reads consume the keys, so check TerminalIsCooked before
  // calling this; a second call finds only newer keys.
  mode.c_lflag &= static_cast<tcflag_t>(~ICANON);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(terminal, TCSANOW, &mode);
  std::string waiting;
  char chunk[256];
  ssize_t n = 0;
  while ((n = ::read(terminal, chunk, sizeof chunk)) > 0) {
    waiting.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(terminal);
  return waiting;
}

std::filesystem::path FilePath(const std::string& name) { return name; }

bool ChildRunsAreForks() { return true; }

bool PseudoTerminalsAvailable() { return true; }

bool TerminalProgramRunning(const TerminalRun& run) {
  int status = 0;
  // waitpid gives 0 only while the child has not ended; after WaitForTerminalExit has reaped it
  // the result is -1, which also counts as ended.
  return ::waitpid(run.Pid, &status, WNOHANG) == 0;
}

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

void SetEnvironmentValue(const char* name, const char* value) {
  // An empty `value` sets the variable to empty text; only null removes it.
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

std::string FullDiskFile() { return "/dev/full"; }

}  // namespace recipelib::testing
