// Finding a file in the current directory whatever the case of its name
// (collections copied from a DOS disk often come out in lower case), and
// opening a file by the name the programs hold.
#ifndef RECIPELIB_PLATFORM_DIRECTORY_H_
#define RECIPELIB_PLATFORM_DIRECTORY_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace recipelib::platform {

// `name` itself when a file of exactly that name exists in the current
// directory; otherwise the name of an entry that equals it without regard to
// the case of A-Z; otherwise `name` unchanged.
std::string FindFileIgnoringCase(std::string_view name);

// One step of that search, the same on every system: takes the directory
// entry `entry_name` into `found` when it equals `name` without regard to
// the case of A-Z and comes before `found` in name order (or `found` is
// empty), so that of several spellings the first in name order wins,
// whatever the order of the directory.
void TakeCaseMatch(std::string& found, std::string_view entry_name, std::string_view name);

// Opens `name` as std::fopen does with `mode`; nullptr, with errno set, when
// it cannot. Names are the system's bytes on POSIX systems and UTF-8 on
// Windows, where the file is opened by its wide-character name.
std::FILE* OpenFile(const std::string& name, const char* mode);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_DIRECTORY_H_
