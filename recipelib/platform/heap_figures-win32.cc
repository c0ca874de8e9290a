#include "recipelib/platform/heap_figures_system.h"

#include <windows.h>

namespace recipelib::platform {
namespace {

// The system's figures of memory, or false when it gives none.
bool MemoryStatus(MEMORYSTATUSEX& status) {
  status = MEMORYSTATUSEX{};
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) != 0;
}

}  // namespace

// The physical memory the system can still hand out without paging.
std::uint64_t AvailableMemory() {
  MEMORYSTATUSEX status;
  return MemoryStatus(status) ? status.ullAvailPhys : 0;
}

// What the process's own address space still holds.
std::uint64_t AddressSpaceRoom() {
  MEMORYSTATUSEX status;
  return MemoryStatus(status) ? status.ullAvailVirtual : 0;
}

}  // namespace recipelib::platform
