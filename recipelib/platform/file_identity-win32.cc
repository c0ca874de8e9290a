#include "recipelib/platform/file_identity.h"

#include <windows.h>
#include <io.h>

#include <string>

#include "recipelib/platform/wide_text.h"

namespace recipelib::platform {
namespace {

// The volume and the file number of an existing file; false when it cannot
// be opened. Opening for no access at all needs no right to the file, and
// the backup flag lets a directory open too.
bool FileNumbers(std::string_view name, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = ::CreateFileW(WideFromUtf8(name).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool got = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  return got;
}

// True when the two are the same file: the same volume and file number.
bool SameNumbers(const BY_HANDLE_FILE_INFORMATION& first, const BY_HANDLE_FILE_INFORMATION& second) {
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// The volume and the file number of an open file; false when the system
// gives none.
bool OpenFileNumbers(std::FILE* file, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &info) != 0;
}

}  // namespace

bool SameFile(std::string_view first, std::string_view second) {
  BY_HANDLE_FILE_INFORMATION first_info;
  BY_HANDLE_FILE_INFORMATION second_info;
  if (!FileNumbers(first, first_info) || !FileNumbers(second, second_info)) return false;
  return SameNumbers(first_info, second_info);
}

bool SameOpenFile(std::FILE* first, std::FILE* second) {
  BY_HANDLE_FILE_INFORMATION first_info;
  BY_HANDLE_FILE_INFORMATION second_info;
  if (!OpenFileNumbers(first, first_info) || !OpenFileNumbers(second, second_info)) return false;
  return SameNumbers(first_info, second_info);
}

}  // namespace recipelib::platform
