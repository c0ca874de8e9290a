// Whether two names lead to one and the same file: through a link, another
// path or another spelling of the same directory.
#ifndef RECIPELIB_PLATFORM_FILE_IDENTITY_H_
#define RECIPELIB_PLATFORM_FILE_IDENTITY_H_

#include <cstdio>
#include <string_view>

namespace recipelib::platform {

// True when `first` and `second` both name existing files and these are
// the same file (the same device and the same file number), not merely
// files of the same name or contents. False when either does not exist.
bool SameFile(std::string_view first, std::string_view second);

// True when the open files `first` and `second` are the same file, whatever
// names lead to them now.
bool SameOpenFile(std::FILE* first, std::FILE* second);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_FILE_IDENTITY_H_
