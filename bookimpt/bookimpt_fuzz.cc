// Fuzz target: BOOKIMPT converts one collection of any bytes, answer "Y", to
// whatever end it comes. The input is LIST.ECB, a NUL byte and RECIPE.ECB.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bookimpt/book_flow.h"
#include "recipelib/testing/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [list, recipes] = recipelib::testing::SplitAtFirstNul(
      std::string_view(reinterpret_cast<const char*>(data), size));
  recipelib::testing::RunWholeProgram({{"LIST.ECB", list}, {"RECIPE.ECB", recipes}},
                                      [] { bookimpt::RunBookimpt(); });
  return 0;
}
