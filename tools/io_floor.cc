// The floor of a converter benchmark: only the reads and the write that a
// conversion cannot do without, with nothing converted. Reads the files
// given, in order, `passes` times over, each in 128 KiB windows that start
// on a page boundary (as the programs' reading windows do), then empties
// OUT and writes `bytes` bytes to it in 1 MiB blocks (the programs hand
// RECIPE.TXT to the system about a megabyte at a time).
//
//   io_floor PASSES BYTES OUT FILE...
//
// A benchmark tool for POSIX systems, outside the programs: it talks to the
// system directly.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t ReadWindow = 128 * 1024;
constexpr std::size_t WriteBlock = 1024 * 1024;
constexpr std::size_t PageSize = 4096;

[[noreturn]] void Fail(const char* what, const char* name) {
  std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name, std::strerror(errno));
  std::exit(1);
}

// Reads `name` from its start to its end into `window`.
void ReadWhole(const char* name, char* window) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) Fail("cannot open", name);
  for (;;) {
    const ssize_t got = read(fd, window, ReadWindow);
    if (got < 0) Fail("cannot read", name);
    if (got == 0) break;
  }
  close(fd);
}

void WriteBytes(const char* name, std::uint64_t bytes, char* block) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("cannot create", name);
  while (bytes > 0) {
    const std::size_t size = bytes < WriteBlock ? static_cast<std::size_t>(bytes) : WriteBlock;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = write(fd, block + done, size - done);
      if (put < 0) Fail("cannot write", name);
      done += static_cast<std::size_t>(put);
    }
    bytes -= size;
  }
  if (close(fd) != 0) Fail("cannot close", name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: io_floor PASSES BYTES OUT FILE...\n");
    return 2;
  }
  const long passes = std::strtol(argv[1], nullptr, 10);
  const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
  char* window = static_cast<char*>(std::aligned_alloc(PageSize, ReadWindow));
  char* block = static_cast<char*>(std::aligned_alloc(PageSize, WriteBlock));
  if (window == nullptr || block == nullptr) return 1;
  std::memset(block, 'x', WriteBlock);
  for (long pass = 0; pass < passes; ++pass) {
    for (int i = 4; i < argc; ++i) ReadWhole(argv[i], window);
  }
  WriteBytes(argv[3], bytes, block);
  std::free(window);
  std::free(block);
  return 0;
}
