// The program's command line as the portable code takes it: each argument
// as the text that opens the file it names (the system's own bytes on POSIX
// systems, UTF-8 on Windows, whose command line is wide characters).
#ifndef RECIPELIB_PLATFORM_COMMAND_LINE_H_
#define RECIPELIB_PLATFORM_COMMAND_LINE_H_

#include <string>

namespace recipelib::platform {

// Argument `number` (1 = the first) of the `argc` and `argv` that main was
// given, or an empty text when there is none. On Windows the arguments of
// the process itself are taken from its wide-character command line, so
// that any name opens whatever the code page; an argv made up by a caller
// (a test) is used as it stands.
std::string CommandLineArgument(int argc, char** argv, int number);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_COMMAND_LINE_H_
