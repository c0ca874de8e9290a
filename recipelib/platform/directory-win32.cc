#include "recipelib/platform/directory.h"

#include <windows.h>

#include "recipelib/platform/wide_text.h"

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

// Windows itself finds a name whatever its case, except in a folder marked
// case-sensitive; the search of the folder serves that case, as it does on
// POSIX systems.
std::string FindFileIgnoringCase(std::string_view name) {
  const std::string exact(name);
  if (::GetFileAttributesW(WideFromUtf8(exact).c_str()) != INVALID_FILE_ATTRIBUTES) return exact;
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileW(L"*", &entry);
  if (search == INVALID_HANDLE_VALUE) return exact;
  std::string found;
  do {
    const std::string entry_name = Utf8FromWide(entry.cFileName);
    if (!SameIgnoringCase(entry_name, name)) continue;
    // Several spellings may exist; take the first in name order, so the
    // choice does not depend on the folder's order.
    if (found.empty() || entry_name < found) found = entry_name;
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found.empty() ? exact : found;
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
  return ::_wfopen(WideFromUtf8(name).c_str(), WideFromUtf8(mode).c_str());
}

std::FILE* ReopenFile(const std::string& name, const char* mode, std::FILE* file) {
  return ::_wfreopen(WideFromUtf8(name).c_str(), WideFromUtf8(mode).c_str(), file);
}

}  // namespace recipelib::platform
