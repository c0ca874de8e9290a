/*
 * Reads argv by position: CommandLineArguments takes numbers 1 to argc - 1 through
 * CommandLineArgument, which turns a number out of range or a null entry into an empty string.
 */
#include "recipelib/platform/command_line.h"

namespace recipelib::platform {

std::string CommandLineArgument(int argc, char** argv, int number) {
  if (number < 1 || number >= argc || argv[number] == nullptr) return {};
  return argv[number];
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  // The shell has expanded the wildcards already.
  for (int number = 1; number < argc; ++number) {
    // An empty argument keeps its place in the list.
    arguments.push_back(CommandLineArgument(argc, argv, number));
  }
  return arguments;
}

bool IsHelpArgument(std::string_view argument) { return argument == "--help" || argument == "-h"; }

}  // namespace recipelib::platform
