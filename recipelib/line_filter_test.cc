#include "recipelib/line_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recipelib/character_folding.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/testing/test_support.h"

namespace recipelib {
namespace {

TEST(FilterLine, KeepsOnlyTheCharactersARecordMayHold) {
  // What the filter leaves, folded as a record gets it.
  struct Case {
    std::string line;
    std::string filtered;
  };
  const Case cases[] = {
      {"1 cup flour", "1 cup flour"},
      {"a\tb\fc", "a bc"},                                 // a tab is a blank, form feed goes
      {"x\x7Fy\x80z\xFF", "xyCz "},                        // 127 goes, high bytes are spelled
      {"350\xF8 oven", "350\xF8 oven"},                    // the degree sign stays
      {"350~ oven", "350~ oven"},                          // so does the tilde
      {"a\rb\nc", "a\rb\nc"},                              // carriage return, line feed
      {std::string("\x01\x00\x1B\x9B\xF7\xF9", 6), "c*"},  // controls go, and the unspelled
      {"", ""},
      {" !~", " !~"},  // both ends of the printable range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Escaped(c.line));
    ShortText<100> line = std::string_view(c.line);
    FilterLine(line);
    FoldText(line);
    EXPECT_EQ(line, c.filtered);
  }
}

TEST(FilterLine, KeepsTheOrderOverAFullLine) {
  std::string full;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const char c = static_cast<char>(i % 3 == 0 ? '\f' : 'a' + i % 26);
    full += c;
    if (c != '\f') expected += c;
  }
  ShortText<100> line = std::string_view(full);
  ASSERT_EQ(line.Length(), 100u);
  FilterLine(line);
  EXPECT_EQ(line, expected);
}

TEST(FilterLine, JudgesEveryByteWhereverItStands) {
  // Lines of plain text are passed over eight characters at a time: every
  // byte value at every place of such a stretch must still be judged, and
  // judged as it is between two letters.
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool removed = (value < 32 && value != 9 && value != 10 && value != 13) || value == 127;
    ShortText<100> alone = std::string_view(std::string{'k', c, 'k'});
    FilterLine(alone);
    const char decoded = alone.Length() == 3 ? alone.At(2) : '\0';
    // At the start of a line no letter stands before it.
    ShortText<100> first = std::string_view(std::string{c, 'k'});
    FilterLine(first);
    const char decoded_first = first.Length() == 2 ? first.At(1) : '\0';
    for (const std::size_t length : {std::size_t{5}, std::size_t{8}, std::size_t{13}, std::size_t{24}}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'k');
        text[at] = c;
        std::string expected = text;
        if (removed) {
          expected.erase(at, 1);
        } else {
          expected[at] = at == 0 ? decoded_first : decoded;
        }
        ShortText<100> line = std::string_view(text);
        FilterLine(line);
        ASSERT_EQ(line, expected) << "byte " << value << " at " << at << " of " << length;
      }
    }
  }
}

// A file's lines as the general way reads them: each line seen where it
// stands and passed through FilterLine, with whether it holds `mark`.
struct ReadLines {
  std::vector<std::string> Lines;
  std::vector<bool> Marked;
  std::int64_t Plain = 0;  // lines that ReadPlainLine took
};

// The note that ReadPlainLines gives a line for the characters '-' and '~'.
constexpr NotedCharacters DashAndTilde = {'-', '~'};
unsigned char NoteOf(std::string_view line) {
  return static_cast<unsigned char>((line.find('-') != std::string_view::npos ? 1 : 0) |
                                    (line.find('~') != std::string_view::npos ? 2 : 0));
}

// With `batch` above 0, the usual lines are read by ReadPlainLines, up to
// 1 to `batch` of them at a time (the number changing from call to call);
// with 0 by the general way only. With `noting`, the usual lines are read
// with their notes of DashAndTilde, which must be those of their text.
ReadLines ReadEveryLine(const std::string& path, char mark, std::size_t batch,
                        bool noting = false) {
  ReadLines read;
  platform::TextFile file;
  EXPECT_EQ(platform::OpenForReading(file, path), platform::FileResult::Ok);
  std::vector<ShortText<100>> lines(batch + 1);
  std::vector<unsigned char> notes(batch + 1);
  while (!platform::AtEnd(file) && read.Lines.size() < 100000) {
    ShortText<100> line;
    bool marked = false;
    if (batch > 1) {
      const std::size_t most = 1 + read.Lines.size() % batch;
      const std::size_t got =
          noting ? ReadPlainLines(file, lines.data(), notes.data(), DashAndTilde, most, mark, marked)
                 : ReadPlainLines(file, lines.data(), most, mark, marked);
      EXPECT_LE(got, most);
      for (std::size_t k = 0; k < got; ++k) {
        read.Lines.emplace_back(lines[k].View());
        if (noting) {
          EXPECT_EQ(notes[k], NoteOf(lines[k].View())) << lines[k].View();
        }
        // Only the last line read may hold the mark.
        read.Marked.push_back(k + 1 == got && marked);
      }
      read.Plain += static_cast<std::int64_t>(got);
      if (got > 0) continue;
    }
    unsigned char note = 0;
    if (batch == 1 && (noting ? ReadPlainLine(file, line, note, DashAndTilde, mark, marked)
                              : ReadPlainLine(file, line, mark, marked))) {
      if (noting) {
        EXPECT_EQ(note, NoteOf(line.View())) << line.View();
      }
      ++read.Plain;
    } else {
      std::string_view source;
      EXPECT_EQ(platform::ReadLineView(file, 400, source), platform::FileResult::Ok);
      FilterLine(source, line);
      marked = source.substr(0, 100).find(mark) != std::string_view::npos;
    }
    read.Lines.emplace_back(line.View());
    read.Marked.push_back(marked);
  }
  EXPECT_EQ(platform::Close(file), platform::FileResult::Ok);
  return read;
}

TEST(ReadPlainLines, ReadWhatReadingAndFilteringGive) {
  // Files of lines of every length up to past the 100 characters, plain
  // and not (tab, lone line feed, high bytes, 127, Ctrl-Z), with the mark
  // here and there, across several windows and in both line-end forms: the
  // usual lines are read at once, the rest the general way, and every line
  // and mark must be what the general way gives. Read with notes of dashes
  // and tildes, the lines are the same and each note is that of its line;
  // a dash or tilde of the next line, in the same block, is not noted.
  std::uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 8;
  };
  const char odd_bytes[] = {'\t', '\n', '\xE9', '\x7F', '\xF8', '\x1F', '(', '~', '-', ' '};
  testing::TempDir dir;
  for (int round = 0; round < 12; ++round) {
    const bool lf_only = round % 3 == 2;
    std::string bytes;
    while (bytes.size() < 300 * 1024) {
      std::string line(next() % 130, static_cast<char>('a' + next() % 26));
      for (std::size_t k = next() % 4; k > 0 && !line.empty(); --k) {
        char odd = odd_bytes[next() % std::size(odd_bytes)];
        if (lf_only && odd == '\n') odd = '(';
        line[next() % line.size()] = odd;
      }
      // Appended one after the other: GCC 12 warns wrongly about line + end.
      bytes += line;
      bytes += lf_only ? "\n" : next() % 8 == 0 ? "\r" : "\r\n";
    }
    if (round % 4 == 1) bytes.insert(bytes.size() - 1000, 1, '\x1A');
    SCOPED_TRACE("round " + std::to_string(round));
    testing::WriteFileBytes(dir.File("in"), bytes);
    const ReadLines general = ReadEveryLine(dir.File("in"), '(', 0);
    for (const std::size_t batch : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE("at most " + std::to_string(batch) + " at a time");
      for (const bool noting : {false, true}) {
        SCOPED_TRACE(noting ? "noting" : "not noting");
        const ReadLines fast = ReadEveryLine(dir.File("in"), '(', batch, noting);
        EXPECT_EQ(fast.Lines, general.Lines);
        EXPECT_EQ(fast.Marked, general.Marked);
        EXPECT_GT(fast.Plain, static_cast<std::int64_t>(general.Lines.size() / 4));
      }
    }
  }
}

TEST(ReadPlainLines, ReadLineEndsAtEveryPlaceOfTheWindowsEdge) {
  // Lines of 40 characters after a first line of 0 to 41: every byte of a
  // CR LF pair, and every character of a line, comes at the window's last
  // byte once.
  testing::TempDir dir;
  for (std::size_t first = 0; first < 42; ++first) {
    SCOPED_TRACE("first line of " + std::to_string(first));
    std::string bytes = std::string(first, 'a') + "\r\n";
    while (bytes.size() < platform::ReadWindowSize + 1000) bytes += std::string(40, 'b') + "\r\n";
    testing::WriteFileBytes(dir.File("in"), bytes);
    const ReadLines general = ReadEveryLine(dir.File("in"), '(', 0);
    const ReadLines fast = ReadEveryLine(dir.File("in"), '(', 64);
    EXPECT_EQ(fast.Lines, general.Lines);
  }
}

TEST(ReadPlainLines, StopAfterAMarkedLineOnlyWhenItBeginsAsAsked) {
  // A line that holds the mark stops the reading only when it begins with
  // one of the two characters; the line that begins so without the mark,
  // and the one that holds it further in, are read on.
  testing::TempDir dir;
  for (const std::string line_end : {"\r\n", "\n"}) {
    SCOPED_TRACE(line_end == "\n" ? "LF" : "CR LF");
    std::string bytes;
    for (const char* line : {"a-b", "-x", "M-y", "Mz", "q-", "end"}) bytes += line + line_end;
    testing::WriteFileBytes(dir.File("in"), bytes);
    platform::TextFile file;
    ASSERT_EQ(platform::OpenForReading(file, dir.File("in")), platform::FileResult::Ok);
    struct Call { std::vector<std::string> lines; bool marked; };
    const Call calls[] = {{{"a-b", "-x"}, true}, {{"M-y"}, true}, {{"Mz", "q-", "end"}, false}};
    for (const Call& call : calls) {
      std::vector<ShortText<100>> lines(10);
      std::vector<unsigned char> notes(10);
      bool marked = false;
      // As a reader asks before each read; it fills the window.
      ASSERT_FALSE(platform::AtEnd(file));
      const std::size_t got = ReadPlainLines(file, lines.data(), notes.data(), DashAndTilde, 10, '-',
                                             NotedCharacters{'M', '-'}, marked);
      ASSERT_EQ(got, call.lines.size());
      for (std::size_t k = 0; k < got; ++k) {
        EXPECT_EQ(lines[k].View(), call.lines[k]);
        EXPECT_EQ(notes[k], NoteOf(call.lines[k]));
      }
      EXPECT_EQ(marked, call.marked);
    }
    EXPECT_TRUE(platform::AtEnd(file));
    EXPECT_EQ(platform::Close(file), platform::FileResult::Ok);
  }
}

}  // namespace
}  // namespace recipelib
