#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "recipelib/exit_codes.h"
#include "recipelib/platform/console.h"
#include "recipelib/platform/cp437.h"
#include "recipelib/platform/program_end_testing.h"
#include "recipelib/platform/text_output.h"
#include "recipelib/platform/wide_text.h"

namespace recipelib::platform {
namespace {

constexpr char BreakCharacter = 3;  // Ctrl-C read as a key
constexpr std::size_t ConsoleChunk = 32 * 1024;
// How long a wait for a byte from a pipe sleeps between two looks at it.
constexpr DWORD PipePollWait = 10;
// The video modes a console stands for.
constexpr int ColourMode = 3;
constexpr int MonochromeMode = 7;
constexpr std::string_view CloseWindowText = "Press any key to close this window";

// Set by the console's control handler, which runs on a thread of its own;
// the event wakes a wait for a key or a pause.
volatile LONG break_pressed = 0;
HANDLE break_event = nullptr;

struct ConsoleState {
  bool Initialised = false;
  bool OutputTerminal = false;
  bool InputTerminal = false;
  bool ColoursSet = false;
  bool RawMode = false;
  bool PausesSkipped = false;                  // Space, Enter or Esc during the run
  bool Mirroring = false;                      // between StartQuestion and EndQuestion,
                                               // and after a stop began
  HANDLE MirrorHandle = INVALID_HANDLE_VALUE;  // where the question is also shown
  bool MirrorConsole = false;                  // ... and whether it is a console
  DWORD OriginalInputMode = 0;                 // as the program found the console
  // The console whose keys end the pauses: standard input when it is the
  // console, else the console itself when the output goes there (the answer
  // came from a pipe), else none.
  HANDLE Keyboard = INVALID_HANDLE_VALUE;
  bool OwnConsole = false;  // the console was made for this program alone
  bool AtLineStart = true;  // the last byte shown was a line end
  WORD OriginalAttributes = 0x07;
  std::string Pending;  // UTF-8, shown at the next flush
  std::string Mirror;   // the question's text still to show on MirrorHandle
};

ConsoleState console;

// The fuzz targets' seam: EndProgram throws instead of ending the process.
bool throw_at_end = false;

// The standard handles as they are now: the console may be used before
// InitConsole has run, as the POSIX descriptors can.
HANDLE OutputHandle() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE InputHandle() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// Ctrl-C and Ctrl-Break are the break key. A closed console, a logoff or a
// shutdown end the program the same way, so that the finished records are
// kept: the handler then waits for the main thread to end the process, as
// the system ends it as soon as the handler returns.
BOOL WINAPI OnControl(DWORD event) {
  const bool closing =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closing) return FALSE;
  ::InterlockedExchange(&break_pressed, 1);
  if (break_event != nullptr) ::SetEvent(break_event);
  if (closing) ::Sleep(INFINITE);
  return TRUE;
}

bool BreakPressed() { return ::InterlockedCompareExchange(&break_pressed, 0, 0) != 0; }

void WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    if (!::WriteFile(handle, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    size -= put;
  }
}

// A console shows UTF-16, whatever its code page; anything else receives
// the bytes themselves.
void WriteTo(HANDLE handle, bool is_console, const std::string& text) {
  if (!is_console) {
    WriteAll(handle, text.data(), text.size());
    return;
  }
  const std::wstring wide = WideFromUtf8(text);
  const wchar_t* data = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    DWORD put = 0;
    const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    if (!::WriteConsoleW(handle, data, chunk, &put, nullptr) || put == 0) break;
    data += put;
    left -= put;
  }
}

void FlushPending() {
  if (!console.Pending.empty()) {
    WriteTo(OutputHandle(), console.OutputTerminal, console.Pending);
    console.AtLineStart = console.Pending.back() == '\n';
  }
  console.Pending.clear();
  if (!console.Mirror.empty()) {
    WriteTo(console.MirrorHandle, console.MirrorConsole, console.Mirror);
    console.Mirror.clear();
  }
}

void Emit(std::string_view bytes) {
  console.Pending.append(bytes);
  if (console.Mirroring) console.Mirror.append(bytes);
  if (console.Pending.size() >= ConsoleChunk) FlushPending();
}

// One key at a time, without echo, and Ctrl-C as a key.
void EnterRawMode() {
  if (!console.InputTerminal || console.RawMode) return;
  const DWORD raw =
      console.OriginalInputMode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  ::SetConsoleMode(InputHandle(), raw);
  console.RawMode = true;
}

void LeaveRawMode() {
  if (!console.RawMode) return;
  ::SetConsoleMode(InputHandle(), console.OriginalInputMode);
  console.RawMode = false;
}

// The code page 437 byte of a typed character, or 0 when it has none.
char Cp437Key(wchar_t typed) {
  if (typed < 0x80) return static_cast<char>(typed);
  for (int c = 0x80; c < 0x100; ++c) {
    if (Cp437CodePoint(static_cast<unsigned char>(c)) == typed) return static_cast<char>(c);
  }
  return 0;
}

// Keys that only change other keys (Shift, Ctrl, Alt, the locks) are no
// key presses of their own.
bool IsModifierKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// Waits for one key from the console: 1 for a key, -1 when the break key
// came first. A key without a character (an arrow, a function key) comes
// back as 0.
int ReadConsoleKey(char& key) {
  const HANDLE waits[2] = {break_event, InputHandle()};
  for (;;) {
    if (BreakPressed()) return -1;
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 + 1) return -1;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(InputHandle(), &record, 1, &got) || got == 0) continue;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    if (event.uChar.UnicodeChar != 0) {
      key = Cp437Key(event.uChar.UnicodeChar);
      return 1;
    }
    if (IsModifierKey(event.wVirtualKeyCode)) continue;
    key = 0;
    return 1;
  }
}

// Reads one byte of a standard input that is not a console: 1 for a byte,
// 0 at its end, -1 when the break key came first. A pipe is looked at
// before it is read, so that the break key never waits for its writer.
int ReadInputByte(char& byte) {
  const HANDLE input = InputHandle();
  if (input == INVALID_HANDLE_VALUE || input == nullptr) return 0;
  if (::GetFileType(input) == FILE_TYPE_PIPE) {
    for (;;) {
      if (BreakPressed()) return -1;
      DWORD available = 0;
      if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;  // the writer is gone
        break;  // a pipe that cannot be looked at is read as it comes
      }
      if (available > 0) break;
      if (break_event != nullptr) {
        ::WaitForSingleObject(break_event, PipePollWait);
      } else {
        ::Sleep(PipePollWait);
      }
    }
  }
  DWORD got = 0;
  if (!::ReadFile(input, &byte, 1, &got, nullptr)) return 0;
  return got == 1 ? 1 : 0;
}

// Reads the console's waiting input events; true when one was a press of a
// key that skips the pauses (Space, Enter, Esc).
bool SkipKeyPressed() {
  bool skip = false;
  DWORD waiting = 0;
  while (::GetNumberOfConsoleInputEvents(console.Keyboard, &waiting) && waiting > 0) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(console.Keyboard, &record, 1, &got) || got == 0) break;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    if (key == VK_SPACE || key == VK_RETURN || key == VK_ESCAPE) skip = true;
  }
  return skip;
}

void ClearConsole(WORD attributes) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(OutputHandle(), &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(OutputHandle(), L' ', cells, home, &done);
  ::FillConsoleOutputAttribute(OutputHandle(), attributes, cells, home, &done);
  ::SetConsoleCursorPosition(OutputHandle(), home);
}

WORD CurrentAttributes() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(OutputHandle(), &info)) return console.OriginalAttributes;
  return info.wAttributes;
}

void RestoreTerminal() {
  LeaveRawMode();
  // Keys typed while the program ran belong to it, not to the shell.
  if (console.Keyboard != INVALID_HANDLE_VALUE) ::FlushConsoleInputBuffer(console.Keyboard);
  if (console.ColoursSet) {
    ::SetConsoleTextAttribute(OutputHandle(), console.OriginalAttributes);
    console.ColoursSet = false;
  }
}

void WriteText(std::string_view text, bool native) {
  CheckBreak();
  const std::size_t from = console.Pending.size();
  if (native) {
    AppendNativeText(text, console.Pending);  // UTF-8 already, but for its controls
  } else {
    for (const char ch : text) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 0x20 && c < 0x7F) {
        console.Pending.push_back(ch);
      } else {
        console.Pending.append(Cp437Glyph(c));
      }
    }
  }
  if (console.Mirroring) console.Mirror.append(console.Pending, from);
  if (console.Pending.size() >= ConsoleChunk) FlushPending();
}

// TERM set to "dumb": the user asks for a plain console, without clearing
// or colours. Unset or empty is the ordinary Windows console.
bool IsPlainTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

}  // namespace

// The console's own input when standard input is not the console but the
// output is, for the pause keys; INVALID_HANDLE_VALUE otherwise.
HANDLE OpenConsoleKeyboard() {
  if (!console.OutputTerminal) return INVALID_HANDLE_VALUE;
  const HANDLE keyboard =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (keyboard != INVALID_HANDLE_VALUE && !::GetConsoleMode(keyboard, &mode)) {
    ::CloseHandle(keyboard);
    return INVALID_HANDLE_VALUE;
  }
  return keyboard;
}

// True when no other process shares the console: Windows made it for this
// program, started from Explorer rather than from a shell, and closes it
// with the program.
bool ConsoleMadeForProgram() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

// Before a console made for the program alone goes, the user gets to read
// the last screen: "Press any key to close this window" and a key.
void WaitBeforeClosingWindow() {
  if (!console.OwnConsole || !console.OutputTerminal || !console.InputTerminal) return;
  if (!console.AtLineStart) WriteTo(OutputHandle(), true, "\n");
  WriteTo(OutputHandle(), true, std::string(CloseWindowText) + "\n");
  ::FlushConsoleInputBuffer(InputHandle());
  EnterRawMode();
  char key = 0;
  ReadConsoleKey(key);
  LeaveRawMode();
}

void InitConsole() {
  if (console.Initialised) return;
  console.Initialised = true;
  DWORD mode = 0;
  console.OutputTerminal = ::GetConsoleMode(OutputHandle(), &mode) != 0;
  console.InputTerminal = ::GetConsoleMode(InputHandle(), &console.OriginalInputMode) != 0;
  if (console.OutputTerminal) console.OriginalAttributes = CurrentAttributes();
  console.Keyboard = console.InputTerminal ? InputHandle() : OpenConsoleKeyboard();
  console.OwnConsole = ConsoleMadeForProgram();
  console.Pending.reserve(ConsoleChunk + 1024);

  // The break key's handler only takes note; the next console operation
  // ends the program, so that a record being written is finished or dropped
  // whole, never cut.
  break_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

bool OutputIsTerminal() { return console.OutputTerminal; }

void ClearScreen() {
  CheckBreak();
  if (!console.OutputTerminal || IsPlainTerminal()) return;
  FlushPending();
  ClearConsole(CurrentAttributes());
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
  EnterRawMode();
  FlushPending();
  for (;;) {
    char key = 0;
    const int got = console.InputTerminal ? ReadConsoleKey(key) : ReadInputByte(key);
    if (got < 0) {
      CheckBreak();
      continue;
    }
    if (got == 0) {
      LeaveRawMode();
      return 'N';  // the end of the input answers "N"
    }
    if (key == BreakCharacter) {
      ::InterlockedExchange(&break_pressed, 1);
      CheckBreak();
    }
    LeaveRawMode();
    return key;
  }
}

void DiscardTypeAhead() {
  CheckBreak();
  if (console.InputTerminal) ::FlushConsoleInputBuffer(InputHandle());
}

void Pause(int milliseconds) {
  CheckBreak();
  if (!console.OutputTerminal) return;
  FlushPending();
  if (console.PausesSkipped) return;
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  const HANDLE waits[2] = {break_event, console.Keyboard};
  const DWORD count = console.Keyboard != INVALID_HANDLE_VALUE ? 2 : 1;
  for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
    const DWORD woke = ::WaitForMultipleObjects(count, waits, FALSE, static_cast<DWORD>(end - now));
    if (woke == WAIT_OBJECT_0) CheckBreak();
    if (woke != WAIT_OBJECT_0 + 1) return;
    if (SkipKeyPressed()) {
      console.PausesSkipped = true;
      return;
    }
  }
}

void SetColours(int text, int background) {
  CheckBreak();
  if (!console.OutputTerminal || VideoMode() == MonochromeMode) return;
  FlushPending();
  // The console's attributes are the PC's: the text colour in the low four
  // bits, the background above them.
  const WORD attributes = static_cast<WORD>((text & 15) | (background & 7) << 4);
  ::SetConsoleTextAttribute(OutputHandle(), attributes);
  console.ColoursSet = true;
}

// A Windows console always has colours; only NO_COLOR, or a TERM that says
// "dumb", asks for none.
int VideoMode() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && no_color[0] != '\0') return MonochromeMode;
  if (IsPlainTerminal()) return MonochromeMode;
  return ColourMode;
}

void SetVideoMode(int) {
  CheckBreak();
  if (!console.OutputTerminal || IsPlainTerminal()) return;
  FlushPending();
  ::SetConsoleTextAttribute(OutputHandle(), console.OriginalAttributes);
  ClearConsole(console.OriginalAttributes);
}

void StartQuestion() {
  if (!console.InputTerminal || console.OutputTerminal) return;
  if (console.MirrorHandle == INVALID_HANDLE_VALUE) {
    // The console the keys come from, or standard error when it cannot be had.
    console.MirrorHandle =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (console.MirrorHandle == INVALID_HANDLE_VALUE) {
      console.MirrorHandle = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    DWORD mode = 0;
    console.MirrorConsole = ::GetConsoleMode(console.MirrorHandle, &mode) != 0;
  }
  console.Mirroring = true;
}

void EndQuestion() {
  FlushPending();
  console.Mirroring = false;
}

void FlushConsole() { FlushPending(); }

void MirrorToStandardError() {
  if (console.OutputTerminal) return;
  // What was written before the stop goes to standard output alone.
  FlushPending();
  console.MirrorHandle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  console.MirrorConsole = ::GetConsoleMode(console.MirrorHandle, &mode) != 0;
  console.Mirroring = true;
}

void EndProgram(int code) {
  CloseOutputFilesAtExit();
  FlushPending();
  RestoreTerminal();
  if (throw_at_end) throw ProgramEnded{code};
  // Not after the break key: the user chose to end.
  if (code != BreakKeyCode) WaitBeforeClosingWindow();
  std::exit(code);
}

void ThrowAtProgramEnd() { throw_at_end = true; }

void CheckBreak() {
  if (!BreakPressed()) return;
  ::InterlockedExchange(&break_pressed, 0);
  LeaveRawMode();
  Emit("^C\n");
  EndProgram(BreakKeyCode);
}

}  // namespace recipelib::platform
