#include "recipelib/line_filter.h"

#include "recipelib/character_folding.h"

namespace recipelib {

void FilterLine(ShortText<100>& line) { DecodeSourceLine(line.View(), line); }

namespace {

// Where ReadPlainLines keeps the lines it reads: a table of lines.
struct LineTable {
  ShortText<100>* Lines;

  char* Place(std::size_t read) const { return Lines[read].Data(); }
  void Keep(std::size_t read, std::size_t length) const { Lines[read].SetLength(length); }
  char FirstOf(std::size_t read) const { return Lines[read].Data()[0]; }
};

// The same in PackedLines, whose room it takes from At on; the caller
// takes At back. Its own copy of At, which the characters it stores cannot
// change.
struct PackedTable {
  char* At;
  char** Places;

  char* Place(std::size_t) const { return At + 1; }
  void Keep(std::size_t read, std::size_t length) {
    At[0] = static_cast<char>(length);
    Places[read] = At;
    At += 1 + length;
  }
  char FirstOf(std::size_t read) const { return Places[read][1]; }
};

// ReadPlainLines, with or without notes, into a LineTable or a PackedTable.
template <bool Noting, typename Table>
std::size_t ReadPlainLinesNoting(platform::TextFile& file, Table& lines,
                                 unsigned char* notes, NotedCharacters noted, std::size_t most,
                                 char mark, const NotedCharacters* mark_starts, bool& last_marked) {
  last_marked = false;
  if (platform::NextLineInWindow(file) == nullptr) return 0;
  const char* const window = file.Buffer.data();
  const char* const stop = window + file.ControlZAt;
  const char terminator = file.Terminator;
  const bool pairs = terminator == '\r';  // a CR takes the LF after it along
  const char* at = window + file.Position;
  const char* last_end = nullptr;
  std::size_t read = 0;
  while (read < most && at < stop) {
    bool marked = false;
    unsigned char note = 0;
    const std::size_t length = line_filter_internal::CopyPlainLine<Noting>(
        at, terminator, lines.Place(read), mark, marked, noted, note);
    // A line end at the end of the window or at its Ctrl-Z is the one put
    // after its bytes: the line goes on in the next window, or ends there.
    if (length > LongestPlainLine || at + length >= stop) break;
    lines.Keep(read, length);
    if constexpr (Noting) notes[read] = note;
    ++read;
    last_end = at + length;
    at = last_end + 1;
    // The byte after the window is a line end, never a line feed.
    if (pairs && *at == '\n') ++at;
    if (marked) {
      const char first = lines.FirstOf(read - 1);
      if (mark_starts == nullptr || first == mark_starts->First || first == mark_starts->Second) {
        last_marked = true;
        break;
      }
    }
  }
  if (read == 0) return 0;
  platform::PassLineEnd(file, last_end);
  return read;
}

}  // namespace

std::size_t ReadPlainLines(platform::TextFile& file, ShortText<100>* lines, std::size_t most,
                           char mark, bool& last_marked) {
  LineTable table{lines};
  return ReadPlainLinesNoting<false>(file, table, nullptr, {}, most, mark, nullptr, last_marked);
}

std::size_t ReadPlainLines(platform::TextFile& file, ShortText<100>* lines, unsigned char* notes,
                           NotedCharacters noted, std::size_t most, char mark, bool& last_marked) {
  LineTable table{lines};
  return ReadPlainLinesNoting<true>(file, table, notes, noted, most, mark, nullptr, last_marked);
}

std::size_t ReadPlainLines(platform::TextFile& file, ShortText<100>* lines, unsigned char* notes,
                           NotedCharacters noted, std::size_t most, char mark,
                           NotedCharacters mark_starts, bool& last_marked) {
  LineTable table{lines};
  return ReadPlainLinesNoting<true>(file, table, notes, noted, most, mark, &mark_starts,
                                    last_marked);
}

std::size_t ReadPlainLines(platform::TextFile& file, PackedLines& room, char** places,
                           unsigned char* notes, NotedCharacters noted, std::size_t most,
                           char mark, NotedCharacters mark_starts, bool& last_marked) {
  PackedTable table{room.At, places};
  const std::size_t read = ReadPlainLinesNoting<true>(file, table, notes, noted, most, mark,
                                                      &mark_starts, last_marked);
  room.At = table.At;
  return read;
}

std::size_t ReadPlainLines(platform::TextFile& file, PackedLines& room, char** places,
                           std::size_t most, char mark, bool& last_marked) {
  PackedTable table{room.At, places};
  const std::size_t read =
      ReadPlainLinesNoting<false>(file, table, nullptr, {}, most, mark, nullptr, last_marked);
  room.At = table.At;
  return read;
}

}  // namespace recipelib
