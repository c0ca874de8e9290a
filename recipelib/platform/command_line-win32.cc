#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "recipelib/platform/command_line.h"
#include "recipelib/platform/wide_text.h"

namespace recipelib::platform {
namespace {

// The place in the C runtime's own argument list of argument `number` of
// `argv`, or -1 when `argv` is not made of that list's arguments in their
// order. The start-up code hands main a copy, so the test is by content; an
// option the program takes out first (the encoding) leaves a gap, and the
// arguments after it still find their place.
int OwnArgumentIndex(int argc, char** argv, int number) {
  if (__argv == nullptr || argc > __argc) return -1;
  int own = 0;
  for (int i = 0; i <= number; ++i, ++own) {
    if (argv[i] == nullptr) return -1;
    while (own < __argc && (__argv[own] == nullptr || std::strcmp(argv[i], __argv[own]) != 0)) ++own;
    if (own == __argc) return -1;
    if (i == number) return own;
  }
  return -1;
}

// The files that `pattern` (a name holding "*" or "?" in its last part)
// matches in its folder, sorted by name with case ignored, each with the
// pattern's folder part before it; folders and "." and ".." are left out.
// Empty when nothing matches.
std::vector<std::string> MatchingFiles(const std::string& pattern) {
  std::vector<std::wstring> found;
  const std::wstring wide = WideFromUtf8(pattern);
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(wide.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) found.push_back(entry.cFileName);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  const std::size_t folder_end = pattern.find_last_of("\\/:");
  const std::string folder =
      folder_end == std::string::npos ? std::string() : pattern.substr(0, folder_end + 1);
  std::vector<std::string> names;
  for (const std::wstring& name : found) names.push_back(folder + Utf8FromWide(name));
  return names;
}

bool HoldsWildcard(const std::string& argument) {
  const std::size_t folder_end = argument.find_last_of("\\/:");
  const std::size_t name_start = folder_end == std::string::npos ? 0 : folder_end + 1;
  return argument.find_first_of("*?", name_start) != std::string::npos;
}

}  // namespace

std::string CommandLineArgument(int argc, char** argv, int number) {
  if (number < 1 || number >= argc || argv[number] == nullptr) return {};
  // The C runtime's argv is in the ANSI code page, which cannot hold every
  // name: the process's own arguments come again from the wide command line.
  const int own = OwnArgumentIndex(argc, argv, number);
  if (own < 0) return argv[number];
  int count = 0;
  wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return argv[number];
  const std::string argument = own < count ? Utf8FromWide(wide[own]) : std::string(argv[number]);
  ::LocalFree(wide);
  return argument;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int number = 1; number < argc; ++number) {
    std::string argument = CommandLineArgument(argc, argv, number);
    std::vector<std::string> matches;
    if (HoldsWildcard(argument)) matches = MatchingFiles(argument);
    if (matches.empty()) {
      arguments.push_back(std::move(argument));
    } else {
      for (std::string& match : matches) arguments.push_back(std::move(match));
    }
  }
  return arguments;
}

bool IsHelpArgument(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "/?";
}

}  // namespace recipelib::platform
