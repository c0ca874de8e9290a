// What the fuzz targets share: a scratch folder of their own to convert in,
// and one whole run of a program in this process, answer "Y", whatever way
// it ends.
#ifndef RECIPELIB_TESTING_FUZZ_SUPPORT_H_
#define RECIPELIB_TESTING_FUZZ_SUPPORT_H_

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recipelib::testing {

// A file of the scratch folder and its bytes.
using FuzzFile = std::pair<std::string, std::string_view>;

// Writes `files` into the scratch folder (made, and made the current folder,
// at the first call), puts "Y" on standard input and runs `program` to its
// end. Standard output goes to /dev/null. The program's files are closed
// again after it, so the next run starts as a new process would.
void RunWholeProgram(const std::vector<FuzzFile>& files, const std::function<void()>& program);

// `data` split at its first NUL byte: the text before it and the text after
// it (empty when there is none).
std::pair<std::string_view, std::string_view> SplitAtFirstNul(std::string_view data);

}  // namespace recipelib::testing

#endif  // RECIPELIB_TESTING_FUZZ_SUPPORT_H_
