#include "recipelib/platform/heap_figures_system.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace recipelib::platform {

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

}  // namespace recipelib::platform
