#include "recipelib/platform/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "recipelib/testing/test_support.h"

namespace recipelib::platform {
namespace {

using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

TEST(SameFile, ComparesTheFilesNotTheirNames) {
  TempDir dir;
  WriteFileBytes(dir.File("RECIPE.TXT"), "a recipe\r\n");
  WriteFileBytes(dir.File("copy.txt"), "a recipe\r\n");
  std::filesystem::create_directory(dir.File("sub"));
  ASSERT_EQ(::symlink("RECIPE.TXT", dir.File("link.txt").c_str()), 0);
  ASSERT_EQ(::link(dir.File("RECIPE.TXT").c_str(), dir.File("hard.txt").c_str()), 0);
  struct Case {
    std::string other;
    bool same;
  };
  const Case cases[] = {
      {dir.File("RECIPE.TXT"), true},
      {dir.File("sub/../RECIPE.TXT"), true},
      {dir.File("link.txt"), true},
      {dir.File("hard.txt"), true},
      {dir.File("copy.txt"), false},  // the same bytes in another file
      {dir.File("missing.txt"), false},
      {dir.File("sub"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(SameFile(c.other, dir.File("RECIPE.TXT")), c.same);
    EXPECT_EQ(SameFile(dir.File("RECIPE.TXT"), c.other), c.same);
  }
  EXPECT_FALSE(SameFile(dir.File("missing.txt"), dir.File("missing.txt")));
}

}  // namespace
}  // namespace recipelib::platform
