#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "recipelib/platform/file_system.h"

namespace recipelib::platform {

bool IsRegularFile(std::FILE* file) {
  struct stat info {};
  return ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

std::FILE* CreateScratchFile() {
  std::string pattern = ScratchFolder() + "/mealwright-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  // Without a name the file goes with its descriptor: no way out of the
  // program, a signal included, can leave it behind.
  ::unlink(pattern.c_str());
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

bool CutFile(std::FILE* file, std::uint64_t length) {
  if (std::fflush(file) != 0) return false;
  return ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0;
}

}  // namespace recipelib::platform
