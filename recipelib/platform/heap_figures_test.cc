#include "recipelib/platform/heap_figures.h"

#include <gtest/gtest.h>
// The address-space limit is a POSIX resource limit; Windows has none to set.
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "recipelib/platform/heap_figures_testing.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::platform {
namespace {

TEST(HeapFigures, TheSystemLeavesRoomForTheWindowBuffers) {
  UseSystemHeapFigures();
  EXPECT_GE(LargestFreeBlock(), 16000u);
  EXPECT_GE(TotalFreeMemory(), 16000u);
}

TEST(HeapFigures, TheSetterFixesBothFigures) {
  SetHeapFiguresForTesting(3999, 123456);
  EXPECT_EQ(LargestFreeBlock(), 3999u);
  EXPECT_EQ(TotalFreeMemory(), 123456u);
  UseSystemHeapFigures();
  EXPECT_NE(LargestFreeBlock(), 3999u);
}

TEST(HeapFigures, FollowTheAddressSpaceLimit) {
#ifdef _WIN32
  GTEST_SKIP() << "no address-space limit to set on Windows";
#else
  const testing::RunResult result = testing::RunInChild(
      [] {
        UseSystemHeapFigures();
        // One look before the limit, so that the allocator has what the
        // look needs; the limit leaves 32 pages, room for the sanitizer
        // build to note where blocks were taken (it takes 16 pages at a
        // time), and far below what the system would give otherwise.
        if (LargestFreeBlock() == 0) std::_Exit(5);
        constexpr unsigned long long MarginPages = 32;
        unsigned long long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1) std::_Exit(2);
        std::fclose(statm);
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        const unsigned long long page_size = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
        limit.rlim_cur = (pages + MarginPages) * page_size;
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
        std::_Exit(LargestFreeBlock() <= (MarginPages + 1) * page_size ? 0 : 1);
      },
      "", "");
  EXPECT_EQ(result.ExitCode, 0);
#endif
}

}  // namespace
}  // namespace recipelib::platform
