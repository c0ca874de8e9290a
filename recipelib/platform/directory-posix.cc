#include "recipelib/platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

namespace recipelib::platform {
namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string FindFileIgnoringCase(std::string_view name) {
  const std::string exact(name);
  struct stat info;
  if (::stat(exact.c_str(), &info) == 0) return exact;
  DIR* const dir = ::opendir(".");
  if (dir == nullptr) return exact;
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (!SameIgnoringCase(entry_name, name)) continue;
    // Several spellings may exist; take the first in name order, so the
    // choice does not depend on the directory's order.
    if (found.empty() || entry_name < found) found.assign(entry_name);
  }
  ::closedir(dir);
  return found.empty() ? exact : found;
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

std::FILE* ReopenFile(const std::string& name, const char* mode, std::FILE* file) {
  return std::freopen(name.c_str(), mode, file);
}

}  // namespace recipelib::platform
