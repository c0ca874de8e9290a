// The text console of the converters: 80 columns, code page 437 bytes shown
// as UTF-8, one key read without echo, pauses, colours and the break key.
// When standard output is not a terminal the output is plain text with "\n"
// line ends and nothing else (no screen clearing, no colours, no pauses). A
// terminal whose TERM is empty, unset or "dumb" gets no escape sequence at
// all; with NO_COLOR set it gets the clear screen but no colour.
#ifndef RECIPELIB_PLATFORM_CONSOLE_H_
#define RECIPELIB_PLATFORM_CONSOLE_H_

#include <string_view>

namespace recipelib::platform {

// Looks at standard input and output and installs the handlers of the break
// key, SIGTERM, SIGHUP and SIGQUIT. A standard descriptor (0, 1 or 2) that is
// closed gets /dev/null first, so that no file opened later takes its place.
// Called once, before any other console operation and before any file is
// opened.
void InitConsole();

// True when standard output is a terminal.
bool OutputIsTerminal();

// Empties the screen and puts the cursor at the top left (terminal only, and
// not on a plain TERM=dumb terminal).
void ClearScreen();

// Writes code page 437 text. A control byte (0x00-0x1F, 0x7F) is shown as
// its code page 437 glyph, never sent raw.
void Write(std::string_view text);
void WriteLine(std::string_view text);

// Writes text that is already in the terminal's own encoding (a file name
// from the command line), with its controls shown as glyphs: the C0 bytes,
// and the C1 characters U+0080 to U+009F and raw bytes 0x80 to 0x9F outside
// a UTF-8 sequence (see AppendNativeText).
void WriteNative(std::string_view text);

// Writes `value` in decimal right-aligned in a field of `width` characters;
// a longer number is written in full, width 0 writes the digits alone.
void WriteNumber(long long value, int width);

// Waits for one key and returns its character, without echo. From a
// terminal the keys are read raw (an escape sequence of an arrow or function
// key comes back as one character 0); from any other standard input the
// bytes are read one by one. At the end of standard input the answer "N" is
// returned. Ctrl-C is the break key.
char ReadKey();

// Discards the keys typed on the terminal but not read yet, so that only a
// key pressed after the question is shown answers it. Nothing when standard
// input is not a terminal: a pipe's bytes are the answer.
void DiscardTypeAhead();

// Pauses `milliseconds` when standard output is a terminal; otherwise returns
// at once. When standard input is the terminal as well, or is not a terminal
// at all (a pipe that gave the answer) while the program has a controlling
// terminal (the console on Windows), the keyboard is watched meanwhile:
// Space, Enter or Esc ends this pause and every later one of the run (Pause
// then returns at once), other keys are read and ignored, and Ctrl-C stays
// the break key.
void Pause(int milliseconds);

// The question and the echo of its answer stand between these two calls.
// When standard input is a terminal and standard output is not, everything
// written in between is shown on the terminal as well (the controlling
// terminal, or standard error when there is none), so that the user sees
// what is asked; standard output receives the same text as without them.
// Otherwise they do nothing.
void StartQuestion();
void EndQuestion();

// Sets the text and background colours (PC colour numbers 0 to 15, 0 to 7);
// nothing without colour (video mode 7).
void SetColours(int text, int background);

// The video mode the terminal stands for: 3 for a colour terminal, 7 for one
// without colour (NO_COLOR set, or TERM empty or "dumb").
int VideoMode();

// Sets a video mode; on a terminal this clears the screen.
void SetVideoMode(int mode);

// Shows everything written so far.
void FlushConsole();

// From here to the end of the program, when standard output is not a
// terminal, everything written is written to standard error as well (the
// message of a stop, for a script whose output goes to a log).
void MirrorToStandardError();

// Ends the program with `code`: shows what was written, discards the keys
// typed on the terminal but not read (so none reaches the shell), puts the
// terminal back and exits. On Windows, when the program's console was made
// for it alone (started from Explorer, not from a shell) and its output is
// that console, "Press any key to close this window" waits for a key first,
// so that the last screen can be read. The one way out of every program.
[[noreturn]] void EndProgram(int code);

// Acts on the break key if it was pressed: shows "^C" and a line end, keeps
// the finished records of every output file and ends with code 255. After
// SIGTERM, SIGHUP or SIGQUIT it keeps the finished records too, puts the
// terminal back and ends by that signal. Every console operation calls it,
// and so do the text files at every read window and after a wait cut short;
// it costs two loads when there is nothing to do.
void CheckBreak();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_CONSOLE_H_
