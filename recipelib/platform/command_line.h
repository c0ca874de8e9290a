// The program's command line as the portable code takes it: each argument
// as the text that opens the file it names (the system's own bytes on POSIX
// systems, UTF-8 on Windows, whose command line is wide characters).
#ifndef RECIPELIB_PLATFORM_COMMAND_LINE_H_
#define RECIPELIB_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace recipelib::platform {

// Argument `number` (1 = the first) of the `argc` and `argv` that main was
// given, or an empty text when there is none. On Windows the arguments of
// the process itself are taken from its wide-character command line, so
// that any name opens whatever the code page; an argv made up by a caller
// (a test) is used as it stands.
std::string CommandLineArgument(int argc, char** argv, int number);

// Every argument from the first on, in order, taken as CommandLineArgument
// takes them. On Windows, whose console hands a program its wildcards as
// typed, an argument holding "*" or "?" stands for the files it matches in
// its folder, in the order of their names (case ignored), each with the
// argument's folder part before it; an argument that matches no file is
// kept as it is, so that the program names it as a file it cannot open.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// True for an argument that asks for the short usage: "--help" and "-h",
// and on Windows also "/?".
bool IsHelpArgument(std::string_view argument);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_COMMAND_LINE_H_
