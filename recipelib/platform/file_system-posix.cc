#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "recipelib/platform/file_system.h"

namespace recipelib::platform {
namespace {

// True when `named` and `held` are the same file.
bool SameFileInfo(const struct stat& named, const struct stat& held) {
  return named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A stream on `fd`, or nullptr with `fd` closed and errno kept.
std::FILE* StreamOn(int fd, const char* mode) {
  std::FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

bool IsRegularFile(std::FILE* file) {
  struct stat info {};
  return ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

std::FILE* CreateScratchFile() {
  const std::string folder = ScratchFolder();
#ifdef O_TMPFILE
  // A file that never has a name: not even a signal between its making and
  // the removal of its name can leave it behind.
  const int nameless = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (nameless >= 0) return StreamOn(nameless, "w+b");
#endif
  // A system or a file system without such files: the name goes at once.
  std::string pattern = folder + "/mealwright-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  ::unlink(pattern.c_str());
  return StreamOn(fd, "w+b");
}

std::FILE* OpenOutputFile(const std::string& name, bool keep, OutputOpening& how) {
  how = OutputOpening::Failed;
  // A few rounds at most: each one that starts again lost a race with a run
  // that removed the file it had made.
  for (int round = 0; round < 8; ++round) {
    bool created = true;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
      // There already, or a link (O_EXCL never follows one).
      created = false;
      fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: make it
    }
    if (fd < 0) {
      if (errno == ELOOP) how = OutputOpening::IsLink;
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        ::close(fd);
        how = OutputOpening::InUse;
        errno = error;
        return nullptr;
      }
      // A file system without locks: the run goes on without one.
    }
    // The lock holds the file that was opened; a run that removed it in
    // between (after its answer "N") leaves it without a name.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0 || ::lstat(name.c_str(), &named) != 0 ||
        !SameFileInfo(named, held)) {
      ::close(fd);
      continue;
    }
    if (!keep && S_ISREG(held.st_mode) && ::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return nullptr;
    }
    std::FILE* file = StreamOn(fd, keep ? "ab" : "wb");
    if (file != nullptr) how = created ? OutputOpening::Created : OutputOpening::Opened;
    return file;
  }
  errno = EAGAIN;
  return nullptr;
}

namespace {

// RemoveCreatedFile on the file's number; fstat, lstat and unlink are safe
// in a signal handler.
bool RemoveNamedFile(const char* name, int number) {
  struct stat held {};
  struct stat named {};
  if (::fstat(number, &held) != 0) return false;
  if (::lstat(name, &named) != 0 || !SameFileInfo(named, held)) return true;
  return ::unlink(name) == 0;
}

}  // namespace

bool RemoveCreatedFile(const std::string& name, std::FILE* file) {
  return RemoveNamedFile(name.c_str(), ::fileno(file));
}

void RemoveCreatedFileNow(const char* name, int number) { RemoveNamedFile(name, number); }

bool CutFile(std::FILE* file, std::uint64_t length) {
  if (std::fflush(file) != 0) return false;
  return ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0;
}

int FileNumber(std::FILE* file) { return ::fileno(file); }

void CutFileNow(int number, std::uint64_t length) {
  struct stat info {};
  if (::fstat(number, &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (static_cast<std::uint64_t>(info.st_size) > length) {
    ::ftruncate(number, static_cast<off_t>(length));
  }
}

}  // namespace recipelib::platform
