// Finding a file in the current directory whatever the case of its name:
// collections copied from a DOS disk often come out in lower case.
#ifndef RECIPELIB_PLATFORM_DIRECTORY_H_
#define RECIPELIB_PLATFORM_DIRECTORY_H_

#include <string>
#include <string_view>

namespace recipelib::platform {

// `name` itself when a file of exactly that name exists in the current
// directory; otherwise the name of an entry that equals it without regard to
// the case of A-Z; otherwise `name` unchanged.
std::string FindFileIgnoringCase(std::string_view name);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_DIRECTORY_H_
