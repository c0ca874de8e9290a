// MASTIMPT on a terminal of its own with a source that never ends or never
// comes: the break key and SIGTERM end the run at once all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::StartInTerminal;
using recipelib::testing::TempDir;
using recipelib::testing::TerminalIsCooked;
using recipelib::testing::TerminalRun;
using recipelib::testing::TypeKeys;
using recipelib::testing::WaitForTerminalExit;
using recipelib::testing::WaitUntilCatching;

const std::string Program = MASTIMPT_PATH;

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

TEST(MastimptTerminal, BreakKeyAndSigtermEndAReadOrOpenThatNeverFinishes) {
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
