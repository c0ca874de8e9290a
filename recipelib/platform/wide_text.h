// UTF-8, the form of every name inside the programs, and UTF-16, the form of
// Windows' own file names, command line and console text. Only the Windows
// files of this folder use it.
#ifndef RECIPELIB_PLATFORM_WIDE_TEXT_H_
#define RECIPELIB_PLATFORM_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace recipelib::platform {

// `text` (UTF-8) in UTF-16; a byte that is not UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

// `text` (UTF-16) in UTF-8.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_WIDE_TEXT_H_
