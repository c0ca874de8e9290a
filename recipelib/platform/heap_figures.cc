#include "recipelib/platform/heap_figures.h"

#include <algorithm>

#include "recipelib/platform/heap_figures_system.h"
#include "recipelib/platform/heap_figures_testing.h"

namespace recipelib::platform {
namespace {

// Where the system gives no figure: far more than the converters ever ask
// for (16000 bytes), so that a missing figure never stops a program.
constexpr std::uint64_t GenerousFigure = std::uint64_t{1} << 32;

bool FiguresFixed = false;
std::uint64_t FixedLargestBlock = 0;
std::uint64_t FixedTotalFree = 0;

// The free memory of this process: the smaller of what the system and the
// address space allow, each only where it gives a figure.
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
