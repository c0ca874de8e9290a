#include "recipelib/platform/text_output.h"

#include <gtest/gtest.h>
#ifndef _WIN32  // the file-size limit below
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/text_file.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::platform {
namespace {

using recipelib::testing::FileExists;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunInChild;
using recipelib::testing::RunResult;
using recipelib::testing::SameBytes;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

TEST(WriteLine, EndsEveryLineWithCarriageReturnAndLineFeed) {
  TempDir dir;
  TextFile file;
  ASSERT_EQ(CreateForWriting(file, dir.File("out")), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, "one"), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, ""), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, "\xF8"), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "one\r\n\r\n\xF8\r\n");
}

TEST(CreateForWriting, EmptiesAnExistingFile) {
  TempDir dir;
  WriteFileBytes(dir.File("out"), "old contents\r\n");
  TextFile file;
  ASSERT_EQ(CreateForWriting(file, dir.File("out")), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "");
  EXPECT_EQ(Close(file), FileResult::Ok);
  // A file it makes stays, written or not.
  ASSERT_EQ(CreateForWriting(file, dir.File("new")), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("new")), "");
  EXPECT_TRUE(FileExists(dir.File("new")));
}

TEST(OpenForWriting, KeepsAnExistingFileUntilItIsEmptied) {
  TempDir dir;
  WriteFileBytes(dir.File("out"), "old contents\r\n");
  TextFile file;
  ASSERT_EQ(OpenForWriting(file, dir.File("out")), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "old contents\r\n");
  ASSERT_EQ(EmptyForWriting(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "");
  EXPECT_EQ(WriteLine(file, "new"), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "new\r\n");

  // Closed without emptying, a file keeps every byte; a new one goes again,
  // unless it was emptied for writing or written.
  ASSERT_EQ(OpenForWriting(file, dir.File("out")), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "new\r\n");
  ASSERT_EQ(OpenForWriting(file, dir.File("fresh")), FileResult::Ok);
  EXPECT_TRUE(FileExists(dir.File("fresh")));
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_FALSE(FileExists(dir.File("fresh")));
  ASSERT_EQ(OpenForWriting(file, dir.File("fresh")), FileResult::Ok);
  ASSERT_EQ(EmptyForWriting(file), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("fresh")), "");
  ASSERT_EQ(OpenForWriting(file, dir.File("written")), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, "line"), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("written")), "line\r\n");

  // It fails where creating fails.
  EXPECT_EQ(OpenForWriting(file, dir.Path()), FileResult::OpenFailed);
  EXPECT_FALSE(FailureReason(file).empty());
}

TEST(Close, ReportsAFullDisk) {
  const std::string full = testing::FullDiskFile();
  if (full.empty()) GTEST_SKIP() << "this system has no file that is always full";
  TextFile file;
  ASSERT_EQ(CreateForWriting(file, full), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, "a line"), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::WriteFailed);
  EXPECT_EQ(FailureReason(file), "No space left on device");
}

// Records of `lines` lines of about `width` characters, numbered.
std::vector<std::vector<std::string>> NumberedRecords(int count, int lines, int width) {
  std::vector<std::vector<std::string>> records;
  for (int r = 0; r < count; ++r) {
    std::vector<std::string> record;
    for (int l = 0; l < lines; ++l) {
      record.push_back(
          "record " + std::to_string(r) + " line " + std::to_string(l) + " " +
          std::string(static_cast<std::size_t>(width), static_cast<char>('a' + r % 26)));
    }
    records.push_back(record);
  }
  return records;
}

// The bytes of the records, and the longest run of whole ones from the
// start that fits in `limit` bytes.
std::string RecordBytes(const std::vector<std::vector<std::string>>& records,
                        std::size_t limit = std::string::npos) {
  std::string all;
  for (const std::vector<std::string>& record : records) {
    std::string bytes;
    for (const std::string& line : record) bytes += line + "\r\n";
    if (all.size() + bytes.size() > limit) break;
    all += bytes;
  }
  return all;
}

#ifndef _WIN32  // named pipes and file-size limits are POSIX
TEST(WriteLine, KeepsWholeRecordsWhenTheSystemStopsTakingBytes) {
  // The file size limit makes the system take part of a block and then
  // refuse (EFBIG), as a filling disk does. Whatever the limit, the file
  // holds the whole records that fit and nothing more, whether the failure
  // comes at a block handed over while writing (reported at the next record
  // end or line that needs the system, as the system takes the block beside
  // the writing) or at the close, and whether the program then closes the
  // file or leaves through its way out.
  const std::vector<std::vector<std::string>> records = NumberedRecords(3500, 9, 100);
  const std::size_t all = RecordBytes(records).size();  // about 3.5 MB
  const std::size_t limits[] = {0,       1,       1000,        2100,        524288,
                                700000,  1048576 + 17, 2200000, 3000000, all - 1};
  for (const std::size_t limit : limits) {
    for (const bool way_out : {false, true}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (way_out ? ", way out" : ", close"));
      TempDir dir;
      const auto run = RunInChild(
          [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            TextFile out;
            if (CreateForWriting(out, dir.File("out")) != FileResult::Ok) _exit(2);
            for (const std::vector<std::string>& record : records) {
              bool failed = false;
              for (const std::string& line : record) {
                failed = WriteLine(out, line) != FileResult::Ok;
                if (failed) break;
              }
              if (!failed) failed = MarkRecordEnd(out) != FileResult::Ok;
              if (!failed) continue;
              if (FailureReason(out) != std::strerror(EFBIG)) _exit(3);
              if (way_out) CloseOutputFilesAtExit();
              if (!way_out && Close(out) != FileResult::WriteFailed) _exit(4);
              _exit(10);
            }
            if (Close(out) != FileResult::WriteFailed) _exit(5);
            if (FailureReason(out) != std::strerror(EFBIG)) _exit(6);
            _exit(11);
          },
          "", "");
      EXPECT_TRUE(run.ExitCode == 10 || run.ExitCode == 11) << run.ExitCode;
      EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("out")), RecordBytes(records, limit)));
    }
  }
}
#endif

TEST(MarkRecordEnd, HandsBlocksOverWhileTheNextLinesAreWritten) {
  // Each block of about a megabyte is taken by the system while the next
  // lines are written: the file holds every record, in order, and none of
  // the lines dropped after the last one. The same record serves a second
  // file after the first is closed.
  const std::vector<std::vector<std::string>> records = NumberedRecords(3500, 9, 100);
  TempDir dir;
  TextFile out;
  for (const char* name : {"one", "two"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(CreateForWriting(out, dir.File(name)), FileResult::Ok);
    for (const std::vector<std::string>& record : records) {
      for (const std::string& line : record) ASSERT_EQ(WriteLine(out, line), FileResult::Ok);
      ASSERT_EQ(MarkRecordEnd(out), FileResult::Ok);
    }
    EXPECT_EQ(WriteLine(out, "unfinished"), FileResult::Ok);
    DropUnfinishedLines(out);
    EXPECT_EQ(Close(out), FileResult::Ok);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File(name)), RecordBytes(records)));
  }
}

TEST(WriteLine, CountsWhatTheSystemTookBeforeAFailure) {
  // The planned short write hands every pending line over and the system
  // takes half of it; the way out then writes the finished records after
  // what was taken, never a byte twice, and cuts the half line off.
  const std::vector<std::vector<std::string>> records = NumberedRecords(6, 3, 10);
  for (int nth = 1; nth <= 18; ++nth) {
    SCOPED_TRACE("write " + std::to_string(nth));
    TempDir dir;
    const auto run = RunInChild(
        [&] {
          TextFile out;
          if (CreateForWriting(out, "out") != FileResult::Ok) _exit(2);
          FailFileOperation(FileOperation::Write, nth, FileFault::ShortWrite);
          for (const std::vector<std::string>& record : records) {
            for (const std::string& line : record) {
              if (WriteLine(out, line) == FileResult::Ok) continue;
              if (FailureReason(out) != std::strerror(ENOSPC)) _exit(3);
              CloseOutputFilesAtExit();
              _exit(10);
            }
            MarkRecordEnd(out);
          }
          _exit(4);
        },
        dir.Path(), "");
    EXPECT_EQ(run.ExitCode, 10);
    const auto finished = static_cast<std::size_t>((nth - 1) / 3);
    const std::vector<std::vector<std::string>> kept(records.begin(),
                                                     records.begin() + static_cast<long>(finished));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("out")), RecordBytes(kept)));
  }
}

// Creates `path` as `out` with the finished record "record one" and more
// than 4 MiB of an unfinished one, which the system has taken in part.
void WriteARecordAndTooMuchOfAnother(TextFile& out, const std::string& path) {
  ASSERT_EQ(CreateForWriting(out, path), FileResult::Ok);
  EXPECT_EQ(WriteLine(out, "record one"), FileResult::Ok);
  MarkRecordEnd(out);
  const std::string line(999, 'x');
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(WriteLine(out, line), FileResult::Ok);
  EXPECT_GT(std::filesystem::file_size(path), 4u * 1024 * 1024);
}

TEST(CloseOutputFilesAtExit, CutsARecordTooLargeToHoldBackOff) {
  // A record of more than 4 MiB is handed to the system before it is
  // finished; leaving before its end takes it off the file again.
  TempDir dir;
  TextFile out;
  ASSERT_NO_FATAL_FAILURE(WriteARecordAndTooMuchOfAnother(out, dir.File("out")));
  CloseOutputFilesAtExit();
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "record one\r\n");
}

TEST(Close, FailsAsPlanned) {
  struct Case {
    FileFault fault;
    FileResult result;
    int error;
    const char* kept;
  };
  const Case cases[] = {
      {FileFault::InputOutputError, FileResult::CloseFailed, EIO, "one\r\ntwo\r\n"},
      {FileFault::NoSpace, FileResult::CloseFailed, ENOSPC, "one\r\ntwo\r\n"},
      // Half of the ten bytes: the first record only.
      {FileFault::ShortWrite, FileResult::WriteFailed, ENOSPC, "one\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    TempDir dir;
    TextFile out;
    ASSERT_EQ(CreateForWriting(out, dir.File("out")), FileResult::Ok);
    EXPECT_EQ(WriteLine(out, "one"), FileResult::Ok);
    MarkRecordEnd(out);
    EXPECT_EQ(WriteLine(out, "two"), FileResult::Ok);
    FailFileOperation(FileOperation::Close, 1, c.fault);
    EXPECT_EQ(Close(out), c.result);
    EXPECT_EQ(FailureReason(out), std::strerror(c.error));
    EXPECT_FALSE(IsOpen(out));
    EXPECT_EQ(ReadFileBytes(dir.File("out")), c.kept);
  }
}

TEST(CloseOutputFilesAtExit, KeepsOnlyFinishedRecords) {
  TempDir dir;
  TextFile out;
  ASSERT_EQ(CreateForWriting(out, dir.File("out")), FileResult::Ok);
  EXPECT_EQ(WriteLine(out, "record one"), FileResult::Ok);
  MarkRecordEnd(out);
  EXPECT_EQ(WriteLine(out, "half of record two"), FileResult::Ok);
  CloseOutputFilesAtExit();
  EXPECT_FALSE(IsOpen(out));
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "record one\r\n");
}

TEST(DropUnfinishedLines, LeavesTheLinesAfterTheLastMarkOutOfTheFile) {
  // A mark after the first record, after every record, and none at all.
  struct Case {
    int marked;  // records marked finished before the drop, of three written
    const char* kept;
  };
  const Case cases[] = {
      {0, ""},
      {1, "one\r\n"},
      {3, "one\r\ntwo\r\nthree\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    TempDir dir;
    TextFile out;
    ASSERT_EQ(CreateForWriting(out, dir.File("out")), FileResult::Ok);
    int written = 0;
    for (const char* record : {"one", "two", "three"}) {
      EXPECT_EQ(WriteLine(out, record), FileResult::Ok);
      if (++written <= c.marked) MarkRecordEnd(out);
    }
    DropUnfinishedLines(out);
    EXPECT_EQ(Close(out), FileResult::Ok);
    EXPECT_EQ(ReadFileBytes(dir.File("out")), c.kept);
  }
}

TEST(DropUnfinishedLines, CutsOffWhatTheSystemTookOfARecordTooLargeToHold) {
  // More than 4 MiB of an unfinished record is on the disk already; after
  // the drop, lines written and a close keep only what follows the mark.
  TempDir dir;
  TextFile out;
  ASSERT_NO_FATAL_FAILURE(WriteARecordAndTooMuchOfAnother(out, dir.File("out")));
  DropUnfinishedLines(out);
  EXPECT_EQ(WriteLine(out, "record two"), FileResult::Ok);
  EXPECT_EQ(Close(out), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "record one\r\nrecord two\r\n");
}

// A name that is a link is never followed, and a file another run holds
// is refused: neither touches a byte, and a dangling link gets no target.
TEST(OpenForWriting, RefusesALinkAndAFileThatAnotherRunHolds) {
  TempDir dir;
  WriteFileBytes(dir.File("target"), "kept\r\n");
  TextFile first;
  ASSERT_EQ(OpenForWriting(first, dir.File("target")), FileResult::Ok);
  TextFile second;
  EXPECT_EQ(OpenForWriting(second, dir.File("target")), FileResult::OutputInUse);
  EXPECT_EQ(CreateForWriting(second, dir.File("target")), FileResult::OutputInUse);
  EXPECT_EQ(ReadFileBytes(dir.File("target")), "kept\r\n");
  EXPECT_EQ(Close(first), FileResult::Ok);
  ASSERT_EQ(CreateForWriting(second, dir.File("target")), FileResult::Ok);  // free again
  EXPECT_EQ(Close(second), FileResult::Ok);
  WriteFileBytes(dir.File("target"), "kept\r\n");
  // Without symbolic links (Windows, mostly) the rest is left out.
  if (!testing::MakeSymbolicLink("target", dir.File("link"))) return;
  ASSERT_TRUE(testing::MakeSymbolicLink("missing", dir.File("dangling")));
  for (const char* name : {"link", "dangling"}) {
    SCOPED_TRACE(name);
    TextFile file;
    EXPECT_EQ(OpenForWriting(file, dir.File(name)), FileResult::OutputIsLink);
    EXPECT_EQ(CreateForWriting(file, dir.File(name)), FileResult::OutputIsLink);
    EXPECT_FALSE(IsOpen(file));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(name)));
  }
  EXPECT_EQ(ReadFileBytes(dir.File("target")), "kept\r\n");
  EXPECT_FALSE(FileExists(dir.File("missing")));
}

#ifndef _WIN32  // a file removed while open
TEST(EmptyForWriting, EmptiesTheFileOpenedWhateverItsNameLeadsToNow) {
  TempDir dir;
  WriteFileBytes(dir.File("out"), "old\r\n");
  TextFile file;
  ASSERT_EQ(OpenForWriting(file, dir.File("out")), FileResult::Ok);
  std::filesystem::rename(dir.File("out"), dir.File("opened"));
  WriteFileBytes(dir.File("out"), "another file\r\n");
  ASSERT_EQ(EmptyForWriting(file), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, "new"), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("opened")), "new\r\n");
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "another file\r\n");
}
#endif

// A failed cut back to the last whole record keeps its reason apart from
// the failure that called for it.
TEST(Close, KeepsTheReasonOfAFailedCut) {
  TempDir dir;
  TextFile file;
  ASSERT_EQ(CreateForWriting(file, dir.File("out")), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, "a whole record"), FileResult::Ok);
  ASSERT_EQ(MarkRecordEnd(file), FileResult::Ok);
  EXPECT_EQ(WriteLine(file, "the next one"), FileResult::Ok);
  FailFileOperation(FileOperation::Close, 1, FileFault::ShortWrite);
  FailFileOperation(FileOperation::Cut, 1);
  EXPECT_EQ(Close(file), FileResult::WriteFailed);
  ClearFileFaults();
  EXPECT_EQ(FailureReason(file), "No space left on device");
  EXPECT_EQ(CutFailureReason(file), "Input/output error");
  // Half of the bytes, not cut back.
  EXPECT_EQ(ReadFileBytes(dir.File("out")), std::string("a whole record\r\nthe next one\r\n", 15));
}

#ifndef _WIN32  // signals
// The cut of a second signal, which may not wait for the rest of a record:
// a record too large to hold is on the disk in part, and the file goes
// back to the end of the record before it.
TEST(CutOutputFilesNow, CutsBackToTheLastRecordTheSystemTookWhole) {
  TempDir dir;
  const RunResult run = RunInChild(
      [&] {
        TextFile out;
        WriteARecordAndTooMuchOfAnother(out, dir.File("out"));
        CutOutputFilesNow();
        _exit(ReadFileBytes(dir.File("out")) == "record one\r\n" ? 0 : 1);
      },
      "", "");
  EXPECT_EQ(run.ExitCode, 0);
}
#endif

}  // namespace
}  // namespace recipelib::platform
