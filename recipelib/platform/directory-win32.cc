#include "recipelib/platform/directory.h"

#include <windows.h>

#include "recipelib/platform/wide_text.h"

namespace recipelib::platform {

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
    TakeCaseMatch(found, Utf8FromWide(entry.cFileName), name);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found.empty() ? exact : found;
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
  return ::_wfopen(WideFromUtf8(name).c_str(), WideFromUtf8(mode).c_str());
}


}  // namespace recipelib::platform
