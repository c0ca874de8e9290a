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

bool CutFile(std::FILE* file, std::uint64_t length) {
  if (std::fflush(file) != 0) return false;
  return ::_chsize_s(::_fileno(file), static_cast<long long>(length)) == 0;
}

}  // namespace recipelib::platform
