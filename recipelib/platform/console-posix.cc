#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "recipelib/byte_blocks.h"
#include "recipelib/exit_codes.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/cp437.h"
#include "recipelib/platform/program_end_testing.h"
#include "recipelib/platform/text_output.h"

namespace recipelib::platform {
namespace {

constexpr char BreakCharacter = 3;  // Ctrl-C read from a raw terminal
constexpr char EscapeCharacter = 27;
// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int EscapeSequenceWait = 40;
constexpr std::size_t ConsoleChunk = 32 * 1024;
// The video modes a terminal stands for.
constexpr int ColourMode = 3;
constexpr int MonochromeMode = 7;

volatile std::sig_atomic_t break_pressed = 0;
// The signals that end the program as the break key does, but by the signal
// itself: SIGHUP when the terminal goes (its window closed), SIGQUIT for
// Ctrl-\ on the terminal.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
// One of EndingSignals when one has come and not yet been acted on, else 0.
volatile std::sig_atomic_t ending_signal = 0;

struct ConsoleState {
  bool Initialised = false;
  bool OutputTerminal = false;
  bool InputTerminal = false;
  bool ColoursSet = false;
  bool QuietMode = false;  // the terminal echoes nothing while the program runs
  bool RawMode = false;
  bool KeyWatch = false;       // keys are seen one by one during the pauses
  bool PausesSkipped = false;  // a skip key ended the pauses for the rest of the run
  bool KeyboardGone = false;   // the terminal's input ended: pauses only wait
  bool Mirroring = false;      // between StartQuestion and EndQuestion, and after a stop began
  int MirrorFd = -1;           // the terminal the question is also shown on
  termios OriginalMode{};  // as the program found the terminal
  termios Quiet{};         // the original mode without echo
  std::string Pending;  // shown at the next flush
  std::string Mirror;   // the question's text still to show on MirrorFd
};

ConsoleState console;

// The terminal whose keys the program reads: standard input when it is one,
// else the controlling terminal when standard output is a terminal and the
// program runs in its foreground (the answer then comes from a pipe, the
// pause keys from the keyboard), else -1. Set once by InitConsole, before
// the signal handlers that read it.
int keyboard_fd = -1;

[[noreturn]] void EndBySignal(int signal_number);
// The fuzz targets' seam: EndProgram throws instead of ending the process.
bool throw_at_end = false;

// The terminal mode to put back from a signal handler: a copy that the
// handler may read without touching the rest of the state.
termios saved_mode_for_signals{};
volatile std::sig_atomic_t terminal_changed_for_signals = 0;

void OnBreak(int) { break_pressed = 1; }

// The break key's signal and EndingSignals, in `set`.
void CaughtSignals(sigset_t& set) {
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  for (const int signal_number : EndingSignals) sigaddset(&set, signal_number);
}

// Puts the terminal back and ends the program by `signal_number` with its
// default action. Safe in a signal handler.
[[noreturn]] void EndBySignalNow(int signal_number) {
  if (terminal_changed_for_signals) ::tcsetattr(keyboard_fd, TCSANOW, &saved_mode_for_signals);
  // SIGQUIT ends the program as SIGTERM does: without a core file left in
  // the user's folder.
  if (signal_number == SIGQUIT) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
  }
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal_number);
}

// SIGTERM, SIGHUP and SIGQUIT end the program like the break key: the finished
// records are written first. Writing them takes the text-file layer, which
// a handler must not enter, so the handler only notes the signal and the
// program acts on it at its next console operation, read window or wait;
// every wait is cut short by it, none is started again. A second one before
// that means the program is stuck where it never looks, or is on its way
// out but the sender will not wait (closing a terminal window sends SIGHUP
// twice, a fraction of a millisecond apart): the handler then cuts every
// output file back to the last record the system has taken whole, puts the
// terminal back and ends at once.
void OnEndingSignal(int signal_number) {
  if (ending_signal == 0) {
    ending_signal = signal_number;
    return;
  }
  CutOutputFilesNow();
  EndBySignalNow(signal_number);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno != EINTR) return;  // a closed or broken console loses its text, nothing more
      // A console that takes nothing (a stopped terminal, a pipe nobody
      // reads) must not hold up an ending signal.
      if (ending_signal != 0) EndBySignal(ending_signal);
      continue;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void FlushPending() {
  WriteAll(STDOUT_FILENO, console.Pending.data(), console.Pending.size());
  console.Pending.clear();
  if (!console.Mirror.empty()) {
    WriteAll(console.MirrorFd, console.Mirror.data(), console.Mirror.size());
    console.Mirror.clear();
  }
}

void Emit(std::string_view bytes) {
  console.Pending.append(bytes);
  if (console.Mirroring) console.Mirror.append(bytes);
  if (console.Pending.size() >= ConsoleChunk) FlushPending();
}

// Escape sequences go out only to a terminal.
void EmitControl(std::string_view sequence) {
  if (console.OutputTerminal) Emit(sequence);
}

void SetTerminalMode(const termios& mode) { ::tcsetattr(keyboard_fd, TCSANOW, &mode); }

// While the program runs, typed keys are not echoed: neither the keys that
// the question ignores nor the break key's own "^C". Nor does the break key
// make the terminal discard what the program has written and the screen has
// not shown yet (NOFLSH): without it the signal comes with a flush of the
// terminal's queues, which can take the last titles, or the "^C" written in
// answer to a break key pressed just before, off the screen.
void EnterQuietMode() {
  if (::tcgetattr(keyboard_fd, &console.OriginalMode) != 0) return;
  console.Quiet = console.OriginalMode;
  console.Quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  console.Quiet.c_lflag |= NOFLSH;
  saved_mode_for_signals = console.OriginalMode;
  terminal_changed_for_signals = 1;
  SetTerminalMode(console.Quiet);
  console.QuietMode = true;
}

// One key at a time, as it is typed, and Ctrl-C as a character: for the
// answer, which only a keyboard on standard input gives.
void EnterRawMode() {
  if (!console.QuietMode || console.RawMode || !console.InputTerminal) return;
  termios raw = console.Quiet;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SetTerminalMode(raw);
  console.RawMode = true;
  console.KeyWatch = false;  // back to the quiet mode when the key is read
}

void LeaveRawMode() {
  if (!console.RawMode) return;
  SetTerminalMode(console.Quiet);
  console.RawMode = false;
}

// For the pauses: each key can be read as it is typed, while Ctrl-C stays
// the break key's signal, as in the quiet mode.
void EnterKeyWatchMode() {
  if (!console.QuietMode || console.KeyWatch || console.RawMode) return;
  termios watch = console.Quiet;
  watch.c_lflag &= static_cast<tcflag_t>(~ICANON);
  watch.c_cc[VMIN] = 1;
  watch.c_cc[VTIME] = 0;
  SetTerminalMode(watch);
  console.KeyWatch = true;
}

// Waits until `fd` has a byte (or its end); false after `milliseconds` (-1:
// no limit) or when the break key or an ending signal came first. Their
// signals are held back until the wait begins, so that none can slip in
// between the look at the flags and the wait.
bool WaitForInput(int fd, int milliseconds) {
  sigset_t hold;
  sigset_t before;
  CaughtSignals(hold);
  ::sigprocmask(SIG_BLOCK, &hold, &before);
  int ready = 0;
  if (!break_pressed && ending_signal == 0) {
    pollfd in{fd, POLLIN, 0};
    timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    ready = ::ppoll(&in, 1, milliseconds < 0 ? nullptr : &limit, &before);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return ready > 0;
}

// Reads one byte of standard input: 1 for a byte, 0 at its end, -1 when the
// wait was interrupted.
int ReadInputByte(char& byte) {
  if (!WaitForInput(STDIN_FILENO, -1)) return -1;
  const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
  return static_cast<int>(n);
}

// Swallows the rest of the escape sequence of an arrow or function key
// after its ESC on `fd`: "[" with parameters and a final byte, or "O" and
// one byte.
void SkipEscapeSequence(int fd) {
  char byte = 0;
  if (!WaitForInput(fd, EscapeSequenceWait) || ::read(fd, &byte, 1) != 1) return;
  if (byte == 'O') {
    if (WaitForInput(fd, EscapeSequenceWait)) ::read(fd, &byte, 1);
    return;
  }
  if (byte != '[') return;
  while (WaitForInput(fd, EscapeSequenceWait) && ::read(fd, &byte, 1) == 1) {
    if (byte >= 0x40 && byte <= 0x7E) return;  // the final byte
  }
}

// The ANSI colour number of a PC colour number 0 to 7.
int AnsiColour(int pc_colour) {
  static constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Ansi[pc_colour & 7];
}

void RestoreTerminal() {
  // Keys typed but never read go with the program, not to the shell.
  if (keyboard_fd >= 0) ::tcflush(keyboard_fd, TCIFLUSH);
  LeaveRawMode();
  if (console.QuietMode) {
    SetTerminalMode(console.OriginalMode);
    console.QuietMode = false;
    console.KeyWatch = false;
    terminal_changed_for_signals = 0;
  }
  if (console.ColoursSet) {
    WriteAll(STDOUT_FILENO, "\x1b[0m", 4);
    console.ColoursSet = false;
  }
}

// The way out for EndingSignals, taken at a point where the program may
// write its files: every output file keeps its finished records, the
// terminal is put back, and the program ends by the signal. The text not yet
// shown stays unshown: a console that is gone or stopped must not keep the
// program from ending.
void EndBySignal(int signal_number) {
  CloseOutputFilesAtExit();
  RestoreTerminal();
  EndBySignalNow(signal_number);
}

// Opens /dev/null on each of the descriptors 0 to 2 that is closed, so that
// no file the program opens takes the place of standard input, output or
// error (and RECIPE.TXT never receives the screen text).
void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

// Appends `text` to the pending console text with each character that is
// not space to "~" as its glyph; with `native`, the text is in the
// terminal's encoding already, and only its controls become glyphs.
void AppendGlyphs(std::string_view text, bool native) {
  if (native) {
    AppendNativeText(text, console.Pending);
    return;
  }
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      console.Pending.push_back(ch);
    } else {
      console.Pending.append(Cp437Glyph(c));
    }
  }
}

void WriteText(std::string_view text, bool native) {
  CheckBreak();
  const std::size_t from = console.Pending.size();
  // Most texts are space to "~" only and go out as they stand: appended
  // whole and checked where they landed. Any other text is taken back and
  // written character by character.
  console.Pending.append(text);
  char* const landed = console.Pending.data() + from;
  if (!CopyPlainText(landed, text.size(), landed)) {
    console.Pending.resize(from);
    AppendGlyphs(text, native);
  }
  if (console.Mirroring) console.Mirror.append(console.Pending, from);
  if (console.Pending.size() >= ConsoleChunk) FlushPending();
}

// TERM empty, unset or "dumb": a terminal that takes no escape sequence.
bool IsPlainTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || term[0] == '\0' || std::string_view(term) == "dumb";
}

// The keys that end the pauses: Space, Enter (CR, or LF after the
// terminal's own translation) and a lone Esc.
bool IsSkipKey(char byte) { return byte == ' ' || byte == '\r' || byte == '\n'; }

// Sleeps `milliseconds`, waking only for the break key.
void Sleep(int milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) CheckBreak();
}

// Waits out a pause while watching the keyboard. A skip key ends it and
// every later pause; any other key is read and dropped, so that it neither
// ends the pause nor waits for the shell. An Esc that begins the escape
// sequence of an arrow or function key is not a skip key.
void WatchKeysDuringPause(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  EnterKeyWatchMode();
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    if (!WaitForInput(keyboard_fd, static_cast<int>(left))) {
      CheckBreak();
      continue;
    }
    char byte = 0;
    const ssize_t n = ::read(keyboard_fd, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The terminal hung up or its input ended: nothing more to watch.
      console.KeyboardGone = true;
      Sleep(static_cast<int>(left));
      return;
    }
    bool skip = IsSkipKey(byte);
    if (byte == EscapeCharacter) {
      skip = !WaitForInput(keyboard_fd, EscapeSequenceWait);
      CheckBreak();
      if (!skip) SkipEscapeSequence(keyboard_fd);
    }
    if (skip) {
      console.PausesSkipped = true;
      return;
    }
  }
}

// The controlling terminal for the pause keys when standard input is not a
// terminal, or -1: only when standard output is that terminal and the
// program runs in its foreground, where changing its mode does not stop it.
int OpenControllingKeyboard() {
  if (!console.OutputTerminal) return -1;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::tcgetpgrp(fd) != ::getpgrp()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when standard output and standard error are the same file (a log
// taken with 2>&1), which must not get a stop's message twice.
bool ErrorIsOutput() {
  struct stat output {};
  struct stat error {};
  if (::fstat(STDOUT_FILENO, &output) != 0 || ::fstat(STDERR_FILENO, &error) != 0) return false;
  return output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

}  // namespace

void InitConsole() {
  if (console.Initialised) return;
  console.Initialised = true;
  OpenClosedStandardDescriptors();
  console.OutputTerminal = ::isatty(STDOUT_FILENO) == 1;
  console.InputTerminal = ::isatty(STDIN_FILENO) == 1;
  console.Pending.reserve(ConsoleChunk + 1024);
  keyboard_fd = console.InputTerminal ? STDIN_FILENO : OpenControllingKeyboard();
  if (keyboard_fd >= 0) EnterQuietMode();

  // The break key and EndingSignals cut every wait short and no wait is
  // started again after them (no SA_RESTART): a key, a pause, an open of a
  // FIFO that nobody writes, a read of a pipe that gives nothing. Whoever
  // waits looks at the flags. Reads and writes of files on disk are never
  // cut short by a signal. The handlers do not interrupt each other.
  struct sigaction on_break {};
  on_break.sa_handler = OnBreak;
  CaughtSignals(on_break.sa_mask);
  ::sigaction(SIGINT, &on_break, nullptr);

  struct sigaction ending = on_break;
  ending.sa_handler = OnEndingSignal;
  for (const int signal_number : EndingSignals) ::sigaction(signal_number, &ending, nullptr);

  // A console that went away must not end the conversion half-way.
  ::signal(SIGPIPE, SIG_IGN);
  // Nor a file-size limit reached (ulimit -f): the write that meets it fails
  // instead (EFBIG), and the program reports it and keeps the whole records,
  // as for a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
}

bool OutputIsTerminal() { return console.OutputTerminal; }

void ClearScreen() {
  CheckBreak();
  if (!IsPlainTerminal()) EmitControl("\x1b[H\x1b[2J");
}

void Write(std::string_view text) { WriteText(text, false); }

void WriteLine(std::string_view text) {
  WriteText(text, false);
  Emit("\n");
}

void WriteNative(std::string_view text) { WriteText(text, true); }

void WriteNumber(long long value, int width) {
  CheckBreak();
  char digits[32];
  const int length = std::snprintf(digits, sizeof digits, "%*lld", width, value);
  Emit(std::string_view(digits, static_cast<std::size_t>(length)));
}

char ReadKey() {
  CheckBreak();
  // Raw before the question shows, so that no key typed after it is echoed.
  EnterRawMode();
  FlushPending();
  for (;;) {
    char byte = 0;
    const int got = ReadInputByte(byte);
    if (got < 0) {
      CheckBreak();
      continue;
    }
    if (got == 0) {
      LeaveRawMode();
      return 'N';  // the end of the input answers "N"
    }
    if (byte == BreakCharacter) {
      break_pressed = 1;
      CheckBreak();
    }
    if (byte == EscapeCharacter && console.RawMode) {
      SkipEscapeSequence(STDIN_FILENO);
      byte = 0;
    }
    LeaveRawMode();
    return byte;
  }
}

void DiscardTypeAhead() {
  CheckBreak();
  if (console.InputTerminal) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void Pause(int milliseconds) {
  CheckBreak();
  if (!console.OutputTerminal) return;
  FlushPending();
  if (console.PausesSkipped) return;
  if (console.QuietMode && !console.KeyboardGone) {
    WatchKeysDuringPause(milliseconds);
  } else {
    Sleep(milliseconds);
  }
}

void SetColours(int text, int background) {
  CheckBreak();
  if (!console.OutputTerminal || VideoMode() == MonochromeMode) return;
  char sequence[32];
  const int foreground = (text & 8) ? 90 + AnsiColour(text) : 30 + AnsiColour(text);
  const int length = std::snprintf(sequence, sizeof sequence, "\x1b[0;%d;%dm", foreground,
                                   40 + AnsiColour(background));
  Emit(std::string_view(sequence, static_cast<std::size_t>(length)));
  console.ColoursSet = true;
}

int VideoMode() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && no_color[0] != '\0') return MonochromeMode;
  if (IsPlainTerminal()) return MonochromeMode;
  return ColourMode;
}

void SetVideoMode(int) {
  CheckBreak();
  if (!IsPlainTerminal()) EmitControl("\x1b[0m\x1b[H\x1b[2J");
}

void StartQuestion() {
  if (!console.InputTerminal || console.OutputTerminal) return;
  if (console.MirrorFd < 0) {
    console.MirrorFd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (console.MirrorFd < 0) console.MirrorFd = STDERR_FILENO;
  }
  console.Mirroring = true;
}

void EndQuestion() {
  FlushPending();
  console.Mirroring = false;
}

void FlushConsole() { FlushPending(); }

void MirrorToStandardError() {
  // A program run inside another process (the fuzz targets run one per
  // input) leaves standard error to that process: it is libFuzzer's log.
  if (console.OutputTerminal || ErrorIsOutput() || throw_at_end) return;
  // What was written before the stop goes to standard output alone.
  FlushPending();
  console.MirrorFd = STDERR_FILENO;
  console.Mirroring = true;
}

void EndProgram(int code) {
  CloseOutputFilesAtExit();
  FlushPending();
  RestoreTerminal();
  if (throw_at_end) throw ProgramEnded{code};
  std::exit(code);
}

void ThrowAtProgramEnd() { throw_at_end = true; }

void CheckBreak() {
  if (ending_signal != 0) EndBySignal(ending_signal);
  if (!break_pressed) return;
  break_pressed = 0;
  LeaveRawMode();
  Emit("^C\n");
  EndProgram(BreakKeyCode);
}

}  // namespace recipelib::platform
