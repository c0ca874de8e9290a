/*
 * Checks SameFile in both argument orders against one recipe file reached by several names, and
 * against a copy, a folder and a missing name.
 */
#include "recipelib/platform/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "recipelib/testing/test_support.h"

namespace recipelib::platform {
namespace {

using recipelib::testing::MakeSymbolicLink;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

TEST(SameFile, ComparesTheFilesNotTheirNames) {
  TempDir dir;
  WriteFileBytes(dir.File("RECIPE.TXT"), "a recipe\r\n");
  WriteFileBytes(dir.File("copy.txt"), "a recipe\r\n");
  std::filesystem::create_directory(dir.File("sub"));
  // Without symbolic links (Windows, mostly) that case is left out.
  const bool linked = MakeSymbolicLink("RECIPE.TXT", dir.File("link.txt"));
  // A hard link is a second directory entry for the same file, so the file numbers match without
  // any link to follow.
  std::filesystem::create_hard_link(dir.File("RECIPE.TXT"), dir.File("hard.txt"));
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
    if (!linked && c.other == dir.File("link.txt")) continue;
    // Both orders are tried so that a failed lookup of either argument is covered.
    EXPECT_EQ(SameFile(c.other, dir.File("RECIPE.TXT")), c.same);
    EXPECT_EQ(SameFile(dir.File("RECIPE.TXT"), c.other), c.same);
  }
  // Equal names alone don't make a match: no such file exists, so the answer is false.
  EXPECT_FALSE(SameFile(dir.File("missing.txt"), dir.File("missing.txt")));
}

}  // namespace
}  // namespace recipelib::platform
