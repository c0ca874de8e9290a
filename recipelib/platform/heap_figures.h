// The heap figures that the text-window allocation tests against: the largest
// block that can still be had and the total of free memory, in bytes.
#ifndef RECIPELIB_PLATFORM_HEAP_FIGURES_H_
#define RECIPELIB_PLATFORM_HEAP_FIGURES_H_

#include <cstdint>

namespace recipelib::platform {

// The size of the largest block that can still be allocated, in bytes.
std::uint64_t LargestFreeBlock();

// The total of free memory, in bytes.
std::uint64_t TotalFreeMemory();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_HEAP_FIGURES_H_
