// What the text files need of the file system beyond <cstdio>: whether a
// file can be read twice, a scratch file that leaves nothing behind, and
// cutting a file back to a given length.
#ifndef RECIPELIB_PLATFORM_FILE_SYSTEM_H_
#define RECIPELIB_PLATFORM_FILE_SYSTEM_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace recipelib::platform {

// True when `file` is an ordinary file on disk, which can be read from its
// start again; false for a pipe, a terminal, a device or a directory.
bool IsRegularFile(std::FILE* file);

// The temporary folder, where the scratch files go: TMPDIR when it is set
// and not empty, else the system's (/tmp on POSIX systems).
std::string ScratchFolder();

// A new empty file for reading and writing in ScratchFolder. Its name is
// gone from the folder at once, so the file disappears with its last handle
// however the program ends. nullptr, with errno set, when it cannot be made.
std::FILE* CreateScratchFile();

// Cuts `file` back to its first `length` bytes. False, with errno set, when
// the system refuses.
bool CutFile(std::FILE* file, std::uint64_t length);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_FILE_SYSTEM_H_
