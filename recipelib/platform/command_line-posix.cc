/*
 * Copies one argument out of argv unconverted, once its index is checked.
 */
#include "recipelib/platform/command_line.h"

namespace recipelib::platform {

std::string CommandLineArgument(int argc, char** argv, int number) {
  // Number 0, the program's name, is refused too.
  if (number < 1 || number >= argc || argv[number] == nullptr) return {};
  return argv[number];
}

}  // namespace recipelib::platform
