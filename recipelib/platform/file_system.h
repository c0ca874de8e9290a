// What the text files need of the file system beyond <cstdio>: whether a
// file can be read twice, a scratch file that leaves nothing behind, an
// output file opened without following a link and locked for the run,
// cutting a file back to a given length (also from a signal handler), and
// removing a file the run made.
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

// A new empty file for reading and writing in ScratchFolder. It has no name
// in the folder from the moment it is made where the system can make such
// a file (O_TMPFILE), and otherwise loses its name at once, so the file
// disappears with its last handle
// however the program ends. nullptr, with errno set, when it cannot be made.
std::FILE* CreateScratchFile();

// How OpenOutputFile went.
enum class OutputOpening {
  Opened,   // an existing file
  Created,  // a file made by this open
  IsLink,   // refused: the name is a link (a symbolic link, a reparse point)
  InUse,    // refused: another run holds the file's lock
  Failed,   // errno says why
};

// Opens `name` for writing without following a link, creating it when it
// does not exist, and takes an exclusive lock on it for as long as the
// handle stays open (flock, LockFileEx), so that a second run in the same
// folder finds it in use. With `keep` the file keeps every byte; without,
// a regular file is emptied once the lock is held. A refusal (IsLink,
// InUse) gives nullptr and touches nothing: a dangling link gets no
// target. A wait cut short by a signal (a FIFO that nobody reads) fails
// with errno EINTR.
std::FILE* OpenOutputFile(const std::string& name, bool keep, OutputOpening& how);

// Removes the file that `file` holds open and that the program made (an
// OpenOutputFile that gave Created) from its folder, where `name` still
// leads to it; a name that leads elsewhere now is left alone. The handle
// stays open. False when the system refuses.
bool RemoveCreatedFile(const std::string& name, std::FILE* file);

// Cuts `file` back to its first `length` bytes. False, with errno set, when
// the system refuses.
bool CutFile(std::FILE* file, std::uint64_t length);

// The system's number of the open file `file`, for CutFileNow.
int FileNumber(std::FILE* file);

// Cuts the open file `number` back to `length` bytes when it is longer, and
// never makes it longer. Safe in a signal handler; failures are ignored.
void CutFileNow(int number, std::uint64_t length);

// RemoveCreatedFile for the open file `number` and its name `name`, safe in
// a signal handler; failures are ignored.
void RemoveCreatedFileNow(const char* name, int number);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_FILE_SYSTEM_H_
