#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "recipelib/platform/command_line.h"
#include "recipelib/platform/wide_text.h"

namespace recipelib::platform {

std::string CommandLineArgument(int argc, char** argv, int number) {
  if (number < 1 || number >= argc || argv[number] == nullptr) return {};
  // The C runtime's argv is in the ANSI code page, which cannot hold every
  // name: the process's own arguments come again from the wide command line.
  if (argv != __argv) return argv[number];
  int count = 0;
  wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return argv[number];
  const std::string argument = number < count ? Utf8FromWide(wide[number]) : std::string();
  ::LocalFree(wide);
  return argument;
}

}  // namespace recipelib::platform
