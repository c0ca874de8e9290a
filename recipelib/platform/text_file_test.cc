/*
 * Plans failures of single file calls and checks that each one surfaces as its own result, then
 * checks that real open failures carry the system's error text. Planned faults outlive the record
 * they hit, so the first test clears them at its end.
 */
#include "recipelib/platform/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/platform/text_output.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::platform {
namespace {

using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

TEST(FailFileOperation, MakesTheChosenCallFail) {
  TempDir dir;
  WriteFileBytes(dir.File("in"), "a\r\nb\r\nc\r\n");
  TextFile file;
  FailFileOperation(FileOperation::Open, 1);
  EXPECT_EQ(OpenForReading(file, dir.File("in")), FileResult::OpenFailed);
  ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
  // Opening has already filled the window without counting as a read, so the count starts at the
  // first ReadLine: call 1 gives "a", call 2 fails.
  FailFileOperation(FileOperation::Read, 2);
  ShortText<10> line;
  EXPECT_EQ(ReadLine(file, line), FileResult::Ok);
  EXPECT_EQ(ReadLine(file, line), FileResult::ReadFailed);
  EXPECT_FALSE(FailureReason(file).empty());
  FailFileOperation(FileOperation::Close, 1);
  EXPECT_EQ(Close(file), FileResult::CloseFailed);

  TextFile out;
  ASSERT_EQ(CreateForWriting(out, dir.File("out")), FileResult::Ok);
  FailFileOperation(FileOperation::Write, 1);
  EXPECT_EQ(WriteLine(out, "x"), FileResult::WriteFailed);
  EXPECT_EQ(WriteLine(out, "y"), FileResult::Ok);
  EXPECT_EQ(Close(out), FileResult::Ok);
  ClearFileFaults();
}

TEST(OpenForReading, GivesTheSystemsReason) {
  TempDir dir;
  TextFile file;
  EXPECT_EQ(OpenForReading(file, dir.File("missing")), FileResult::OpenFailed);
  EXPECT_EQ(FailureReason(file), std::strerror(ENOENT));
  // Where a directory does open, copying it to a scratch file fails at the first read with EISDIR,
  // which is turned from ReadFailed into OpenFailed.
  EXPECT_EQ(OpenForReading(file, dir.Path()), FileResult::OpenFailed);
  EXPECT_EQ(FailureReason(file), std::strerror(EISDIR));
  EXPECT_EQ(CreateForWriting(file, dir.File("missing/out")), FileResult::OpenFailed);
  EXPECT_EQ(FailureReason(file), std::strerror(ENOENT));
}

}  // namespace
}  // namespace recipelib::platform
