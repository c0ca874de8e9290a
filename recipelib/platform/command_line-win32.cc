#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "recipelib/platform/command_line.h"
#include "recipelib/platform/wide_text.h"

namespace recipelib::platform {
namespace {

// True when `argv` holds the arguments the C runtime made of this process's
// command line (the start-up code hands main a copy, so the test is by
// content).
bool IsOwnCommandLine(int argc, char** argv) {
  if (argc != __argc || __argv == nullptr) return false;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr || __argv[i] == nullptr) return false;
    if (std::strcmp(argv[i], __argv[i]) != 0) return false;
  }
  return true;
}

}  // namespace

std::string CommandLineArgument(int argc, char** argv, int number) {
  if (number < 1 || number >= argc || argv[number] == nullptr) return {};
  // The C runtime's argv is in the ANSI code page, which cannot hold every
  // name: the process's own arguments come again from the wide command line.
  if (!IsOwnCommandLine(argc, argv)) return argv[number];
  int count = 0;
  wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return argv[number];
  const std::string argument = number < count ? Utf8FromWide(wide[number]) : std::string();
  ::LocalFree(wide);
  return argument;
}

}  // namespace recipelib::platform
