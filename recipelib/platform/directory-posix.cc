/*
 * Looks a name up in the current directory, first as spelled and then by scanning the entries, and
 * opens files through the C library.
 */
#include "recipelib/platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

namespace recipelib::platform {

std::string FindFileIgnoringCase(std::string_view name) {
  const std::string exact(name);
  struct stat info;
  if (::stat(exact.c_str(), &info) == 0) return exact;
  DIR* const dir = ::opendir(".");
  // A directory that cannot be opened counts as no match.
  if (dir == nullptr) return exact;
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    TakeCaseMatch(found, entry->d_name, name);
  }
  ::closedir(dir);
  return found.empty() ? exact : found;
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}


}  // namespace recipelib::platform
