// Test seam of the heap figures: fixes the largest free block and the total
// of free memory, so that the memory test and the insufficient-memory stop
// can be exercised. Only tests include this header.
#ifndef RECIPELIB_PLATFORM_HEAP_FIGURES_TESTING_H_
#define RECIPELIB_PLATFORM_HEAP_FIGURES_TESTING_H_

#include <cstdint>

namespace recipelib::platform {

// From now on LargestFreeBlock and TotalFreeMemory return these figures.
void SetHeapFiguresForTesting(std::uint64_t largest_free_block, std::uint64_t total_free);

// Goes back to the figures of the operating system.
void UseSystemHeapFigures();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_HEAP_FIGURES_TESTING_H_
