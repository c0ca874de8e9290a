// Fuzz target: CHEFIMPT converts one export of any bytes, answer "Y", to
// whatever end it comes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chefimpt/chef_flow.h"
#include "recipelib/testing/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  recipelib::testing::RunWholeProgram({{"EXPORT.TXT", bytes}}, [] {
    std::string program = "chefimpt";
    std::string source = "EXPORT.TXT";
    char* argv[] = {program.data(), source.data(), nullptr};
    chefimpt::RunChefimpt(2, argv);
  });
  return 0;
}
