#include "recipelib/platform/text_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32  // the file-size limit below
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "recipelib/platform/file_faults.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/platform/text_output.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::platform {
namespace {

using recipelib::testing::Escaped;
using recipelib::testing::FileExists;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunInChild;
using recipelib::testing::SameBytes;
using recipelib::testing::StartFifoWriter;
using recipelib::testing::StopFifoWriter;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

// Every line of the file read into a text of capacity N, until the end
// test; and the same lines read as views.
template <std::size_t N>
std::vector<std::string> ReadAllLines(const std::string& path) {
  std::vector<std::string> lines;
  std::vector<std::string> viewed;
  for (const bool as_views : {false, true}) {
    TextFile file;
    EXPECT_EQ(OpenForReading(file, path), FileResult::Ok);
    std::vector<std::string>& read = as_views ? viewed : lines;
    while (!AtEnd(file) && read.size() <= 100000) {  // the limit stops a reader that never ends
      if (as_views) {
        std::string_view line;
        EXPECT_EQ(ReadLineView(file, N, line), FileResult::Ok);
        read.emplace_back(line);
      } else {
        ShortText<N> line;
        EXPECT_EQ(ReadLine(file, line), FileResult::Ok);
        read.emplace_back(line.View());
      }
    }
    EXPECT_EQ(Close(file), FileResult::Ok);
  }
  EXPECT_EQ(lines, viewed);
  return lines;
}

TEST(ReadLine, FollowsTheLineRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"lone LF in a CR file", "a\nb\r\nc\r\n", {"a\nb", "c"}},
      {"LF at line start after CR LF", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z at a line start", "one\r\n\x1Atwo\r\n", {"one"}},
      {"LF-only file", "one\ntwo\n\nfour", {"one", "two", "", "four"}},
      {"LF-only file with Ctrl-Z", "one\ntwo\x1A\rthree\n", {"one", "two"}},
      {"empty file", "", {}},
      {"NUL bytes stay", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("in"), c.bytes);
    EXPECT_EQ(ReadAllLines<100>(dir.File("in")), c.lines);
  }
}

TEST(ReadLine, CutsLongLinesAndSkipsTheirRest) {
  TempDir dir;
  const std::string long_line(5000, 'x');
  WriteFileBytes(dir.File("in"), "abcdef\r\n" + long_line + "\r\nnext\r\n");
  EXPECT_EQ(ReadAllLines<4>(dir.File("in")),
            (std::vector<std::string>{"abcd", "xxxx", "next"}));
}

TEST(ReadLine, ReadsLinesThatCrossTheReadWindow) {
  // Lines of 1000 characters across many windows, and a CR LF split between two.
  TempDir dir;
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 400; ++i) {
    std::string line(static_cast<std::size_t>(1000 + i % 7), static_cast<char>('a' + i % 26));
    expected.push_back(line.substr(0, 100));
    bytes += line + "\r\n";
  }
  WriteFileBytes(dir.File("in"), bytes);
  EXPECT_EQ(ReadAllLines<100>(dir.File("in")), expected);

  TextFile file;
  ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
  std::size_t count = 0;
  while (!AtEnd(file)) {
    ASSERT_EQ(SkipLine(file), FileResult::Ok);
    ++count;
  }
  EXPECT_EQ(count, 400u);
  ASSERT_EQ(Rewind(file), FileResult::Ok);
  ShortText<100> first;
  ASSERT_EQ(ReadLine(file, first), FileResult::Ok);
  EXPECT_EQ(first, expected[0]);
  EXPECT_EQ(Close(file), FileResult::Ok);
}

// The count that reading every line with ReadLineView gives.
LineCount CountByReading(const std::string& path, std::string_view pattern, std::size_t capacity) {
  TextFile file;
  EXPECT_EQ(OpenForReading(file, path), FileResult::Ok);
  LineCount count;
  while (!AtEnd(file)) {
    std::string_view line;
    EXPECT_EQ(ReadLineView(file, capacity, line), FileResult::Ok);
    ++count.Lines;
    if (line.find(pattern) != std::string_view::npos) ++count.Holding;
  }
  EXPECT_EQ(Close(file), FileResult::Ok);
  return count;
}

// Plain lines of filler ending in `line_end`, then `piece`, so that the
// first byte of `piece` stands at `offset` in the file.
std::string PlacedAt(std::size_t offset, const std::string& piece, const std::string& line_end) {
  std::string bytes;
  while (offset - bytes.size() > 60) bytes += std::string(40, 'f') + line_end;
  const std::size_t rest = offset - bytes.size();
  if (rest >= line_end.size()) bytes += std::string(rest - line_end.size(), 'g') + line_end;
  else bytes += std::string(rest, 'g');  // joins the first line of the piece
  return bytes + piece;
}

// The lines of `bytes` by the rules of a text file, each cut to `capacity`:
// a Ctrl-Z ends the file, a carriage return ends a line and takes a line
// feed right after it along, and a line feed ends a line in a file without
// carriage returns.
std::vector<std::string> ModelLines(const std::string& bytes, std::size_t capacity) {
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  const char line_end = text.find('\r') != std::string::npos ? '\r' : '\n';
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(line_end, at), text.size());
    lines.push_back(text.substr(at, std::min(end - at, capacity)));
    at = end + 1;
    if (line_end == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

TEST(ReadLine, ReadsLineEndsAndCtrlZAtTheEdgeOfTheWindow) {
  // Each piece placed so that its byte `key` is the window's last or the
  // next window's first byte; what is read must be what the rules give.
  struct Case {
    const char* name;
    std::string piece;
    std::size_t key;
    std::string line_end;  // of the filler before the piece
  };
  const std::string long_line(ReadWindowSize + 100, 'y');
  const Case cases[] = {
      {"CR, then LF in the next window", "end\r\nnext\r\n", 3, "\r\n"},
      {"CR without LF", "end\rnext\r\n", 3, "\r\n"},
      {"CR LF, then a line that starts with LF", "end\r\n\nnext\r\n", 3, "\r\n"},
      {"LF of a CR LF pair", "end\r\nnext\r\n", 4, "\r\n"},
      {"LF ends, LF of an empty line next", "end\n\nnext\n", 3, "\n"},
      {"LF as the last byte of the file", "end\n", 3, "\n"},
      {"CR as the last byte of the file", "end\r", 3, "\r\n"},
      {"Ctrl-Z at a line start", "end\r\n\x1Anext\r\n", 5, "\r\n"},
      {"Ctrl-Z inside a line", "end\x1Anext\r\n", 3, "\r\n"},
      {"Ctrl-Z after a CR, before its LF", "end\r\x1A\nnext\r\n", 4, "\r\n"},
      {"a line longer than the window", long_line + "\r\nnext\r\n", 0, "\r\n"},
      {"a tab and a high byte across the edge", "a\tb\xE9\xF8" "c\r\nnext\r\n", 2, "\r\n"},
      {"a line of 100 characters", std::string(100, 'h') + "\r\nnext\r\n", 50, "\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (const std::size_t edge : {ReadWindowSize - 1, ReadWindowSize}) {
      SCOPED_TRACE(std::string(c.name) + (edge < ReadWindowSize ? ", last byte" : ", first byte"));
      const std::string bytes = PlacedAt(edge - c.key, c.piece, c.line_end);
      ASSERT_EQ(bytes[edge], c.piece[c.key]);
      WriteFileBytes(dir.File("in"), bytes);
      EXPECT_EQ(ReadAllLines<100>(dir.File("in")), ModelLines(bytes, 100));
      // The count of the same lines, and of those that hold "next".
      TextFile file;
      ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
      LineCount counted;
      ASSERT_EQ(CountLines(file, "next", 100, counted), FileResult::Ok);
      const std::vector<std::string> lines = ModelLines(bytes, 100);
      EXPECT_EQ(counted.Lines, static_cast<std::int64_t>(lines.size()));
      EXPECT_EQ(counted.Holding, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.find("next") != std::string::npos;
                }));
      EXPECT_EQ(Close(file), FileResult::Ok);
    }
  }
}

TEST(CountLines, FindsThePatternAcrossTheEdgeOfTheWindow) {
  // The pattern with its bracket, its first or its last character at the
  // window's last or the next window's first byte, and at the edge of the
  // characters that count.
  const std::string pattern = "Meal-Master (tm)";
  TempDir dir;
  for (const std::size_t key : {std::size_t{0}, std::size_t{12}, pattern.size() - 1}) {
    for (const std::size_t edge : {ReadWindowSize - 1, ReadWindowSize}) {
      for (const std::size_t before : {std::size_t{0}, std::size_t{84}, std::size_t{85}}) {
        SCOPED_TRACE("key " + std::to_string(key) + ", edge " + std::to_string(edge) + ", after " +
                     std::to_string(before));
        const std::string line = std::string(before, ' ') + pattern + " (x)";
        const std::string bytes = PlacedAt(edge - key - before, line + "\r\nnext\r\n", "\r\n");
        WriteFileBytes(dir.File("in"), bytes);
        const LineCount expected = CountByReading(dir.File("in"), pattern, 100);
        EXPECT_EQ(expected.Holding, before + pattern.size() <= 100 ? 1 : 0);
        TextFile file;
        ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
        LineCount counted;
        ASSERT_EQ(CountLines(file, pattern, 100, counted), FileResult::Ok);
        EXPECT_EQ(counted.Lines, expected.Lines);
        EXPECT_EQ(counted.Holding, expected.Holding);
        EXPECT_EQ(Close(file), FileResult::Ok);
      }
    }
  }
}

TEST(CountLines, CountsAsReadingLineByLineWould) {
  // Random files of line ends, line feeds, Ctrl-Z, the pattern and its
  // pieces, with lines short and long, across several read windows.
  const std::string pattern = "Meal-Master (tm)";
  const std::string pieces[] = {"\r\n", "\r", "\n", "x", "  ", pattern, "Meal-", "aster (tm)",
                                std::string(60, 'w'), std::string(3000, 'v'), "\r\n\n"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 8;
  };
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const std::size_t target = round < 10 ? next() % 400 : 150000 + next() % 300000;
    const bool lf_only = round % 4 == 3;
    while (bytes.size() < target) {
      std::string piece = pieces[next() % std::size(pieces)];
      if (lf_only && piece.find('\r') != std::string::npos) piece = "\n";
      bytes += piece;
    }
    if (round % 7 == 5) bytes.insert(bytes.size() / 2, "\x1A");
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFileBytes(dir.File("in"), bytes);
    for (const std::size_t capacity : {std::size_t{100}, std::size_t{20}}) {
      const LineCount expected = CountByReading(dir.File("in"), pattern, capacity);
      TextFile file;
      ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
      LineCount counted;
      ASSERT_EQ(CountLines(file, pattern, capacity, counted), FileResult::Ok);
      EXPECT_TRUE(AtEnd(file));
      EXPECT_EQ(counted.Lines, expected.Lines);
      EXPECT_EQ(counted.Holding, expected.Holding);
      EXPECT_EQ(Close(file), FileResult::Ok);
    }
  }
}

TEST(CountLines, CountsFilesOfNothingButLineEnds) {
  // Every byte a line end: the count of a block of bytes must not run over.
  struct Case { std::string piece; int repeats; std::int64_t lines; };
  const Case cases[] = {
      {"\r", 1000, 1000}, {"\r\n", 700, 700}, {"\n", 1000, 1000}, {"\r", 240, 240},
      {"\r", 255, 255},   {"\r", 256, 256},    {"\r", 481, 481},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string bytes;
    for (int k = 0; k < c.repeats; ++k) bytes += c.piece;
    SCOPED_TRACE(Escaped(c.piece) + " x " + std::to_string(c.repeats));
    WriteFileBytes(dir.File("in"), bytes);
    TextFile file;
    ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
    LineCount counted;
    ASSERT_EQ(CountLines(file, "x", 100, counted), FileResult::Ok);
    EXPECT_EQ(counted.Lines, c.lines);
    EXPECT_EQ(counted.Holding, 0);
    EXPECT_EQ(Close(file), FileResult::Ok);
  }
}

TEST(Rewind, StartsAgainAtTheFirstLine) {
  TempDir dir;
  for (const std::string bytes : {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n\x1A" "c\r\n"}) {
    SCOPED_TRACE(Escaped(bytes));
    WriteFileBytes(dir.File("in"), bytes);
    TextFile file;
    ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
    ShortText<10> line;
    ASSERT_EQ(ReadLine(file, line), FileResult::Ok);
    ASSERT_EQ(ReadLine(file, line), FileResult::Ok);
    EXPECT_TRUE(AtEnd(file));
    ASSERT_EQ(Rewind(file), FileResult::Ok);
    EXPECT_FALSE(AtEnd(file));
    ASSERT_EQ(ReadLine(file, line), FileResult::Ok);
    EXPECT_EQ(line, "a");
    EXPECT_EQ(Close(file), FileResult::Ok);
  }
}

TEST(Rewind, ReadsTheFileAgainAsItNowStands) {
  // A file small enough to lie whole in the first window: the rewind must
  // not show its old bytes again.
  TempDir dir;
  WriteFileBytes(dir.File("in"), "old line\r\nsecond\r\n");
  TextFile file;
  ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
  WriteFileBytes(dir.File("in"), "new\r\n");
  ASSERT_EQ(Rewind(file), FileResult::Ok);
  ShortText<20> line;
  ASSERT_EQ(ReadLine(file, line), FileResult::Ok);
  EXPECT_EQ(line, "new");
  EXPECT_TRUE(AtEnd(file));
  EXPECT_EQ(Close(file), FileResult::Ok);
}

TEST(OpenForReading, ReadsIntoAWindowThatStartsOnAPage) {
  // Where the window starts decides how fast the system copies the file's
  // pages into it: at a page boundary, every window is read at full speed.
  TempDir dir;
  WriteFileBytes(dir.File("in"), "line\r\n");
  for (int round = 0; round < 3; ++round) {
    TextFile file;
    ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(file.Buffer.data()) % 4096, 0u);
    EXPECT_EQ(Close(file), FileResult::Ok);
  }
}

TEST(SkipLine, TellsWhetherALineOfAnyLengthHoldsOnlySpaces) {
  struct Case {
    const char* name;
    std::string line;
    bool only_spaces;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"300 spaces", std::string(300, ' '), true},
      {"an x after 300 spaces", std::string(300, ' ') + "x", false},
      {"a tab", " \t ", false},
      {"an x after a window of spaces", std::string(300 * 1024, ' ') + "x", false},
      {"a window of spaces", std::string(300 * 1024, ' '), true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("in"), c.line + "\r\nnext\r\n");
    TextFile file;
    ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
    bool only_spaces = !c.only_spaces;
    ASSERT_EQ(SkipLine(file, only_spaces), FileResult::Ok);
    EXPECT_EQ(only_spaces, c.only_spaces);
    ShortText<10> next;
    ASSERT_EQ(ReadLine(file, next), FileResult::Ok);
    EXPECT_EQ(next, "next");
    EXPECT_EQ(Close(file), FileResult::Ok);
  }
}

TEST(OpenForReading, FailsOnMissingFilesAndDirectories) {
  TempDir dir;
  TextFile file;
  EXPECT_EQ(OpenForReading(file, dir.File("missing")), FileResult::OpenFailed);
  EXPECT_FALSE(FailureReason(file).empty());
  EXPECT_EQ(OpenForReading(file, dir.Path()), FileResult::OpenFailed);
  EXPECT_FALSE(IsOpen(file));
}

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

  // Closed without emptying, a file keeps every byte; a new one is empty.
  ASSERT_EQ(OpenForWriting(file, dir.File("out")), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "new\r\n");
  ASSERT_EQ(OpenForWriting(file, dir.File("fresh")), FileResult::Ok);
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_TRUE(FileExists(dir.File("fresh")));
  EXPECT_EQ(ReadFileBytes(dir.File("fresh")), "");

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

TEST(FailFileOperation, MakesTheChosenCallFail) {
  TempDir dir;
  WriteFileBytes(dir.File("in"), "a\r\nb\r\nc\r\n");
  TextFile file;
  FailFileOperation(FileOperation::Open, 1);
  EXPECT_EQ(OpenForReading(file, dir.File("in")), FileResult::OpenFailed);
  ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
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
  EXPECT_EQ(OpenForReading(file, dir.Path()), FileResult::OpenFailed);
  EXPECT_EQ(FailureReason(file), std::strerror(EISDIR));
  EXPECT_EQ(CreateForWriting(file, dir.File("missing/out")), FileResult::OpenFailed);
  EXPECT_EQ(FailureReason(file), std::strerror(ENOENT));
}

#ifndef _WIN32  // named pipes and file-size limits are POSIX
TEST(OpenForReading, ReadsAPipeTwiceThroughAScratchCopy) {
  // More than one read window, with a CR LF split between two of them.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    expected.push_back("line " + std::to_string(i) +
                       std::string(static_cast<std::size_t>(i % 90), '-'));
    bytes += expected.back() + "\r\n";
  }
  TempDir dir;
  const recipelib::testing::TemporaryFolderSetting scratch;
  const int writer = StartFifoWriter(dir.File("pipe"), bytes);
  TextFile file;
  ASSERT_EQ(OpenForReading(file, dir.File("pipe")), FileResult::Ok);
  StopFifoWriter(writer);
  EXPECT_TRUE(scratch.Empty());  // the copy has no name
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    std::vector<std::string> lines;
    while (!AtEnd(file)) {
      ShortText<200> line;
      ASSERT_EQ(ReadLine(file, line), FileResult::Ok);
      lines.emplace_back(line.View());
    }
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(Rewind(file), FileResult::Ok);
  }
  EXPECT_EQ(Close(file), FileResult::Ok);
  EXPECT_TRUE(scratch.Empty());
}
#endif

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

}  // namespace
}  // namespace recipelib::platform
