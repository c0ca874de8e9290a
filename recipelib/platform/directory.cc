/*
 * Compares names byte by byte with only ASCII letters folded, whatever the locale, and keeps the
 * smallest match.
 */
#include "recipelib/platform/directory.h"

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

void TakeCaseMatch(std::string& found, std::string_view entry_name, std::string_view name) {
  if (!SameIgnoringCase(entry_name, name)) return;
  // With readme.txt in `found`, README.TXT replaces it, because capitals sort before small
  // letters.
  if (found.empty() || entry_name < found) found.assign(entry_name);
}

}  // namespace recipelib::platform
