#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "recipelib/platform/heap_figures.h"
#include "recipelib/platform/heap_figures_testing.h"

namespace recipelib::platform {
namespace {

// Where the system gives no figure: far more than the converters ever ask
// for (16000 bytes), so that a missing figure never stops a program.
constexpr std::uint64_t GenerousFigure = std::uint64_t{1} << 32;

bool FiguresFixed = false;
std::uint64_t FixedLargestBlock = 0;
std::uint64_t FixedTotalFree = 0;

// The memory the system can still hand out without swapping: MemAvailable
// of /proc/meminfo, else the free physical pages, else 0 (no figure).
std::uint64_t AvailableMemory() {
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kilobytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, meminfo) != nullptr) {
      found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
    }
    std::fclose(meminfo);
    if (found) return static_cast<std::uint64_t>(kilobytes) * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) {
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  }
  return 0;
}

// What the address-space limit still allows this process, or 0 when there
// is no limit or no figure for the space already in use.
std::uint64_t AddressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  std::uint64_t used = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    unsigned long long pages = 0;
    if (std::fscanf(statm, "%llu", &pages) == 1) {
      const long page_size = sysconf(_SC_PAGESIZE);
      used =
          static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(std::max(page_size, 1L));
    }
    std::fclose(statm);
  }
  const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
  // A limit that is already reached still counts as a figure: 1 byte.
  return used < cap ? cap - used : 1;
}

// The free memory of this process: the smaller of what the system and the
// address-space limit allow, each only where it gives a figure.
std::uint64_t SystemFreeMemory() {
  const std::uint64_t available = AvailableMemory();
  const std::uint64_t room = AddressSpaceRoom();
  if (available == 0 && room == 0) return GenerousFigure;
  if (available == 0) return room;
  if (room == 0) return available;
  return std::min(available, room);
}

}  // namespace

// A process of a modern system has one address space, not a heap broken
// into blocks: the largest block it can still get is all it may still use.
std::uint64_t LargestFreeBlock() { return FiguresFixed ? FixedLargestBlock : SystemFreeMemory(); }

std::uint64_t TotalFreeMemory() { return FiguresFixed ? FixedTotalFree : SystemFreeMemory(); }

void SetHeapFiguresForTesting(std::uint64_t largest_free_block, std::uint64_t total_free) {
  FiguresFixed = true;
  FixedLargestBlock = largest_free_block;
  FixedTotalFree = total_free;
}

void UseSystemHeapFigures() { FiguresFixed = false; }

}  // namespace recipelib::platform
