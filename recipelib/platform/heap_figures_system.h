// The two figures of free memory that each system's file reads from its
// system; heap_figures.cc turns them into the heap figures. Only the heap
// figure files include this header.
#ifndef RECIPELIB_PLATFORM_HEAP_FIGURES_SYSTEM_H_
#define RECIPELIB_PLATFORM_HEAP_FIGURES_SYSTEM_H_

#include <cstdint>

namespace recipelib::platform {

// The memory the system can still hand out without swapping, or 0 when it
// gives no figure.
std::uint64_t AvailableMemory();

// What the address space still allows this process, or 0 when there is no
// limit or no figure.
std::uint64_t AddressSpaceRoom();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_HEAP_FIGURES_SYSTEM_H_
