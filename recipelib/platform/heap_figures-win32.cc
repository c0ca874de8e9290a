#include <windows.h>

#include <algorithm>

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

// The free memory of this process: the physical memory the system can still
// hand out without paging, and no more than the process's own address space
// still holds.
std::uint64_t SystemFreeMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return GenerousFigure;
  const std::uint64_t available = status.ullAvailPhys;
  const std::uint64_t room = status.ullAvailVirtual;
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
