#include "recipelib/platform/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "recipelib/platform/text_file.h"
#include "recipelib/testing/test_support.h"

namespace recipelib::platform {
namespace {

using recipelib::testing::Escaped;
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
LineCount CountByReading(const std::string& path, std::string_view pattern, std::size_t capacity,
                         LineTest holds = nullptr) {
  TextFile file;
  EXPECT_EQ(OpenForReading(file, path), FileResult::Ok);
  LineCount count;
  while (!AtEnd(file)) {
    std::string_view line;
    EXPECT_EQ(ReadLineView(file, capacity, line), FileResult::Ok);
    ++count.Lines;
    if (line.find(pattern) != std::string_view::npos && (holds == nullptr || holds(line))) {
      ++count.Holding;
    }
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
    // The count of the lines holding the pattern, and of those among them
    // that pass a test of the whole line as read: one that begins with the
    // pattern, one whose line ends where the window cut it or not.
    const LineTest tests[] = {
        nullptr,
        [](std::string_view line) { return line.starts_with("Meal-"); },
        [](std::string_view line) { return line.size() % 3 == 1; },
    };
    for (const std::size_t capacity : {std::size_t{100}, std::size_t{20}}) {
      for (const LineTest holds : tests) {
        const LineCount expected = CountByReading(dir.File("in"), pattern, capacity, holds);
        TextFile file;
        ASSERT_EQ(OpenForReading(file, dir.File("in")), FileResult::Ok);
        LineCount counted;
        ASSERT_EQ(holds == nullptr ? CountLines(file, pattern, capacity, counted)
                                   : CountLines(file, pattern, capacity, holds, counted),
                  FileResult::Ok);
        EXPECT_TRUE(AtEnd(file));
        EXPECT_EQ(counted.Lines, expected.Lines);
        EXPECT_EQ(counted.Holding, expected.Holding);
        EXPECT_EQ(Close(file), FileResult::Ok);
      }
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

}  // namespace
}  // namespace recipelib::platform
