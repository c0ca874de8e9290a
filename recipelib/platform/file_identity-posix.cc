/*
 * Decides whether two names or two open streams are one file by comparing device and inode
 * together, as an inode number is unique only within its device.
 */
#include "recipelib/platform/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace recipelib::platform {

bool SameFile(std::string_view first, std::string_view second) {
  struct stat first_info;
  struct stat second_info;
  // stat follows symbolic links, so a link equals its target, and a dangling link gives false.
  if (::stat(std::string(first).c_str(), &first_info) != 0) return false;
  if (::stat(std::string(second).c_str(), &second_info) != 0) return false;
  return first_info.st_dev == second_info.st_dev && first_info.st_ino == second_info.st_ino;
}

bool SameOpenFile(std::FILE* first, std::FILE* second) {
  struct stat first_info;
  struct stat second_info;
  if (::fstat(::fileno(first), &first_info) != 0) return false;
  if (::fstat(::fileno(second), &second_info) != 0) return false;
  return first_info.st_dev == second_info.st_dev && first_info.st_ino == second_info.st_ino;
}

}  // namespace recipelib::platform
