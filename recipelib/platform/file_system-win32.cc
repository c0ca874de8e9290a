#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "recipelib/platform/file_system.h"
#include "recipelib/platform/wide_text.h"

namespace recipelib::platform {

bool IsRegularFile(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ScratchFolder() {
  const char* chosen = std::getenv("TMPDIR");
  if (chosen != nullptr && chosen[0] != '\0') return chosen;
  wchar_t system_folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, system_folder);
  return Utf8FromWide(std::wstring_view(system_folder, length));
}

std::FILE* CreateScratchFile() {
  const std::wstring folder = WideFromUtf8(ScratchFolder());
  if (folder.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  wchar_t name[MAX_PATH + 1];
  if (::GetTempFileNameW(folder.c_str(), L"mwr", 0, name) == 0) {
    errno = ENOENT;
    return nullptr;
  }
  // Deleted with its last handle: no way out of the program can leave it
  // behind.
  const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    errno = EACCES;
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "w+b");
  if (file == nullptr) {
    const int error = errno;
    ::_close(fd);
    errno = error;
  }
  return file;
}

namespace {

// The errno value nearest to the system's code of a failed open.
int OpenError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    default:
      return EACCES;
  }
}

// The lock of an output file: one byte far past any end a file reaches,
// so that it keeps a second run out without holding up a reader or the
// file's own writes.
OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFFE;
  place.OffsetHigh = 0x7FFFFFFF;
  return place;
}

}  // namespace

std::FILE* OpenOutputFile(const std::string& name, bool keep, OutputOpening& how) {
  how = OutputOpening::Failed;
  const std::wstring wide = WideFromUtf8(name);
  // A file made now is opened with the right to remove it again
  // (RemoveCreatedFile); one found is not, which needs no more rights than
  // writing it. A reparse point (a symbolic link, a junction) is opened as
  // itself, never followed. Every open shares the removal too, as POSIX
  // systems do, so that a second run opens the file of a first one that
  // made it and finds it locked, rather than failing to open it.
  constexpr DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool created = true;
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, shared, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) {
    created = false;
    handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, shared, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    errno = OpenError(::GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ::CloseHandle(handle);
    how = OutputOpening::IsLink;
    errno = ELOOP;
    return nullptr;
  }
  OVERLAPPED place = LockPlace();
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &place) &&
      ::GetLastError() == ERROR_LOCK_VIOLATION) {
    ::CloseHandle(handle);
    how = OutputOpening::InUse;
    errno = EBUSY;
    return nullptr;
  }
  if (!keep && ::GetFileType(handle) == FILE_TYPE_DISK) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
      ::CloseHandle(handle);
      errno = EACCES;
      return nullptr;
    }
  }
  const int flags = _O_WRONLY | _O_BINARY | (keep ? _O_APPEND : 0);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, keep ? "ab" : "wb");
  if (file == nullptr) {
    const int error = errno;
    ::_close(fd);
    errno = error;
    return nullptr;
  }
  how = created ? OutputOpening::Created : OutputOpening::Opened;
  return file;
}

namespace {

// Through the handle: the very file that was made goes, whatever its name
// leads to now, once the handle is closed.
bool RemoveOpenFile(int number) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(number));
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove) != 0;
}

}  // namespace

bool RemoveCreatedFile(const std::string&, std::FILE* file) {
  return RemoveOpenFile(::_fileno(file));
}

void RemoveCreatedFileNow(const char*, int number) { RemoveOpenFile(number); }

bool CutFile(std::FILE* file, std::uint64_t length) {
  // Bytes still buffered would otherwise be written after the cut and could lengthen the file
  // again.
  if (std::fflush(file) != 0) return false;
  return ::_chsize_s(::_fileno(file), static_cast<long long>(length)) == 0;
}

int FileNumber(std::FILE* file) { return ::_fileno(file); }

void CutFileNow(int number, std::uint64_t length) {
  const long long size = ::_filelengthi64(number);
  if (size >= 0 && static_cast<std::uint64_t>(size) > length) {
    ::_chsize_s(number, static_cast<long long>(length));
  }
}

}  // namespace recipelib::platform
