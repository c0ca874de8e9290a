// Every export of the shared Meal-Master corpus converted from end to end:
// no crash, the unexpected-end stop only where the file's header lines call
// for it, one record per recipe read, each record in the shape of the
// Mealwright format, and its ingredient section holding every ingredient
// group of the recipe, also those after an empty line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/character_folding.h"
#include "recipelib/line_filter.h"
#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::CorpusDirectory;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::TempDir;

const std::string Program = MASTIMPT_PATH;
constexpr std::string_view HeaderName = "meal-master";
constexpr std::string_view Start = "<S>------------------------- Mealwright -------------------------";
const std::string UnexpectedEnd = "Error: unexpected end of file,  program halted\n";

// The corpus files by their paths under the corpus folder; one empty path
// when the corpus is not there, so that the run shows one skipped case.
std::vector<std::string> CorpusFiles() {
  const std::string corpus = CorpusDirectory();
  if (corpus.empty()) return {""};
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md") {
      files.push_back(std::filesystem::relative(entry.path(), corpus).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The lines of a file as the converter reads them: a CR ends a line (an LF
// right after it goes with it), or LF in a file without any CR; a Ctrl-Z
// ends the file; each line keeps its first 100 characters.
std::vector<std::string_view> SourceLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  const char end = bytes.find('\r') != std::string_view::npos ? '\r' : '\n';
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t stop = std::min(bytes.find(end, at), bytes.size());
    lines.push_back(bytes.substr(at, std::min<std::size_t>(stop - at, 100)));
    at = stop + 1;
    if (end == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

// A recipe line as the writer sees it, folded: filtered and spelled in
// ASCII, without trailing spaces.
std::string WriterLine(std::string_view line) {
  recipelib::ShortText<100> decoded;
  recipelib::FilterLine(line, decoded);
  recipelib::FoldText(decoded);
  std::string kept(decoded.View());
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept;
}

bool IsTrailer(std::string_view line) {
  std::string text = WriterLine(line);
  const std::size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? "" : text.substr(first);
  return text.empty() || text == "MMMMM" || text == "-----";
}

// A header line: it begins with "MMMMM" or "-----" (after a UTF-8
// byte-order mark) and holds "meal-master", in any case, within its first
// 100 characters.
bool IsHeader(std::string_view line) {
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (!line.starts_with("MMMMM") && !line.starts_with("-----")) return false;
  std::string lower(line.substr(0, 100));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(HeaderName) != std::string::npos;
}

bool IsBlank(std::string_view line) {
  return WriterLine(line).find_first_not_of(' ') == std::string::npos;
}

// The heading of an ingredient group: "MMMMM-" or "-----", then something
// other than dashes and blanks.
bool IsSubHeading(std::string_view line) {
  std::string_view rest;
  if (line.starts_with("MMMMM-")) {
    rest = line.substr(5);
  } else if (line.starts_with("-----")) {
    rest = line.substr(5);
  } else {
    return false;
  }
  return rest.find_first_not_of("- ") != std::string_view::npos;
}

// Where a recipe's ingredient block ends, by its lines (recipe line 1 at
// index 0), read the way the writer reads them: the preparation's first
// line number, from 5 to n + 1, with and without the rule that keeps
// ingredient groups in the block.
struct BlockEnds {
  std::size_t Old = 0;
  std::size_t New = 0;
};

BlockEnds FindBlockEnds(const std::vector<std::string>& lines) {
  const std::size_t n = lines.size();
  std::vector<bool> empty(n + 2, false);
  std::vector<bool> heading(n + 2, false);
  for (std::size_t number = 5; number <= n; ++number) {
    const std::string& line = lines[number - 1];
    heading[number] = IsSubHeading(line);
    // A line that holds a rule of six dashes loses all its dashes.
    const bool rule = line.find("------") != std::string::npos;
    empty[number] = line.empty() || (rule && !heading[number] &&
                                     line.find_first_not_of('-') == std::string::npos);
  }
  // A degree sign starts the preparation in a line that is not
  // ingredient-shaped: a blank, then characters up to the 7th of blanks,
  // digits, "/", "." and "-" with a digit among them (after the dashes of
  // a rule are gone, all but the hyphens between letters or digits).
  const auto ingredient_shaped = [](std::string line) {
    if (line.find("------") != std::string::npos) {
      std::string kept;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const bool hyphen = i > 0 && i + 1 < line.size() &&
                            std::isalnum(static_cast<unsigned char>(line[i - 1])) &&
                            std::isalnum(static_cast<unsigned char>(line[i + 1]));
        if (line[i] != '-' || hyphen) kept += line[i];
      }
      line = kept;
    }
    const std::string amount = line.substr(0, 7);
    return !amount.empty() && amount[0] == ' ' &&
           amount.find_first_not_of(" 0123456789/.-") == std::string::npos &&
           amount.find_first_of("0123456789") != std::string::npos;
  };
  const auto degree_rule = [&](std::size_t guess) {
    for (std::size_t number = std::min(guess, n); number >= 5; --number) {
      const std::string& line = lines[number - 1];
      if (line.find('\xF8') != std::string::npos && (heading[number] || !ingredient_shaped(line))) {
        return number;
      }
    }
    return guess;
  };
  std::size_t old_guess = n + 1;
  for (std::size_t number = 5; number <= n; ++number) {
    if (empty[number]) {
      old_guess = number + 1;
      break;
    }
  }
  std::size_t new_guess = n + 1;
  for (std::size_t number = 5; number <= n; ++number) {
    if (!empty[number]) continue;
    std::size_t next = number + 1;
    while (next <= n && empty[next]) ++next;
    if (next > n || !heading[next]) {
      new_guess = number + 1;
      break;
    }
    number = next;
  }
  return {.Old = degree_rule(old_guess), .New = degree_rule(new_guess)};
}

// `text` without its blanks, the way to compare a line before and after
// the ingredient normaliser has laid it out.
std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ') kept += c;
  }
  return kept;
}

// What the header lines of a file give: the recipes converted before a stop
// and whether the stop comes. A recipe begins on the line after its header
// line, or the one after that when that line is blank, and ends on the line
// before the next header line, or 3 lines before the end of the file for
// the last one; it stops when its closing line is its title line or before
// it, or is the last line of the file.
struct Expectation {
  std::size_t Recipes = 0;
  std::size_t Converted = 0;
  bool Stops = false;
  // The lines of each recipe converted: from its title line to the line
  // before the next header, for the last one to the
  // file's fourth-last line, or its last when the last three lines are not
  // all empty or trailer lines.
  std::vector<std::vector<std::string>> RecipeLines;
};

Expectation Expect(const std::vector<std::string_view>& lines) {
  std::vector<long long> headers;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (IsHeader(lines[i])) {
      headers.push_back(static_cast<long long>(i + 1));
    }
  }
  Expectation expected;
  expected.Recipes = headers.size();
  const long long line_count = static_cast<long long>(lines.size());
  for (std::size_t k = 0; k < headers.size(); ++k) {
    const long long closing = k + 1 < headers.size() ? headers[k + 1] : line_count - 2;
    // The title: the line after the header, or the one after that when the
    // line after the header is blank.
    long long first = headers[k] + 1;
    if (first <= line_count && IsBlank(lines[static_cast<std::size_t>(first - 1)])) ++first;
    if (closing <= first || closing >= line_count) {
      expected.Stops = true;
      return expected;
    }
    ++expected.Converted;
    long long last = closing - 1;
    if (k + 1 == headers.size() && !(IsTrailer(lines[line_count - 3]) &&
                                     IsTrailer(lines[line_count - 2]) &&
                                     IsTrailer(lines[line_count - 1]))) {
      last = line_count;
    }
    std::vector<std::string> recipe;
    for (long long number = first; number <= last; ++number) {
      recipe.push_back(WriterLine(lines[static_cast<std::size_t>(number - 1)]));
    }
    expected.RecipeLines.push_back(std::move(recipe));
  }
  return expected;
}

std::vector<std::string_view> RecordLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t stop = text.find("\r\n", at);
    if (stop == std::string_view::npos) {
      lines.push_back(text.substr(at));  // no line end: a fault the checks show
      break;
    }
    lines.push_back(text.substr(at, stop - at));
    at = stop + 2;
  }
  return lines;
}

// The bytes FilterLine keeps; a carriage return cannot stand inside a line.
bool KeptByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == 10 || (byte >= 32 && byte <= 126) || byte == 248;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, Converts) {
  const std::string corpus = CorpusDirectory();
  if (corpus.empty()) {
    GTEST_SKIP() << "the shared Meal-Master corpus is not there (../shared/corpus/mealmaster)";
  }
  const std::string path = corpus + "/" + GetParam();
  const std::string bytes = ReadFileBytes(path);
  const Expectation expected = Expect(SourceLines(bytes));

  TempDir dir;
  const RunResult run = RunProgram(Program, {path}, dir.Path(), "Y");
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  const std::string question =
      " Start conversion of " + std::to_string(expected.Recipes) + " recipes?  [Y/N]  Y\n";
  EXPECT_NE(run.Output.find(question), std::string::npos);
  const bool stopped = run.Output.ends_with(UnexpectedEnd);
  EXPECT_EQ(stopped, expected.Stops);

  const std::string recipes = ReadFileBytes(dir.File("RECIPE.TXT"));
  EXPECT_TRUE(recipes.empty() || recipes.ends_with("\r\n"));
  const std::vector<std::string_view> lines = RecordLines(recipes);
  std::size_t records = 0;
  std::size_t recipes_with_groups_kept = 0;
  std::size_t groups_kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const char c : lines[i]) {
      ASSERT_TRUE(KeptByte(c)) << "line " << i + 1 << " of RECIPE.TXT";
    }
    if (lines[i] != Start) continue;
    ++records;
    SCOPED_TRACE("record " + std::to_string(records));
    ASSERT_LT(i + 5, lines.size());
    EXPECT_EQ(lines[i + 2], "");
    ASSERT_EQ(lines[i + 5], "<I>");
    std::size_t next = i + 6;
    while (next < lines.size() && lines[next] != "<P>") {
      EXPECT_EQ(lines[next].size(), 79u) << "line " << next + 1;
      ++next;
    }
    ASSERT_LT(next, lines.size()) << "no <P> in the record";

    // The "<I>" section holds two lines, the two columns, for each line of
    // the ingredient block, whose groups after an empty line stay in it;
    // each group's heading stands there as its text, in the left column.
    ASSERT_LE(records, expected.RecipeLines.size());
    const std::vector<std::string>& recipe = expected.RecipeLines[records - 1];
    const BlockEnds ends = FindBlockEnds(recipe);
    const std::size_t block_lines = ends.New > 5 ? ends.New - 5 : 0;
    EXPECT_EQ(next - (i + 6), 2 * block_lines);
    bool kept_here = false;
    for (std::size_t number = 5; number < ends.New && 2 * (number - 5) < next - (i + 6);
         ++number) {
      const std::string& line = recipe[number - 1];
      if (!IsSubHeading(line)) continue;
      if (number >= ends.Old) {
        kept_here = true;
        ++groups_kept;
      }
      std::string text = line.starts_with("MMMMM") ? line.substr(5) : line;
      text = text.substr(text.find_first_not_of("- "));
      text = text.substr(0, text.find_last_not_of("- ") + 1);
      // The left column, or the whole line when characters 40 and 41 are
      // not blanks; a heading is text alone, whatever it starts with.
      const bool split = text.size() <= 39 || text.substr(39, 2).find_first_not_of(' ') == std::string::npos;
      text = text.substr(0, split ? 39 : 79);
      EXPECT_EQ(WithoutBlanks(lines[i + 6 + 2 * (number - 5)]), WithoutBlanks(text))
          << "recipe line " << number;
    }
    if (kept_here) ++recipes_with_groups_kept;
  }
  EXPECT_EQ(records, expected.Converted);
  std::printf("%zu of %zu recipes keep %zu ingredient groups after an empty line\n",
              recipes_with_groups_kept, records, groups_kept);
  RecordProperty("RecipesWithGroupsKept", static_cast<int>(recipes_with_groups_kept));
  RecordProperty("GroupsKept", static_cast<int>(groups_kept));
}

// A short name for a corpus file: its path without the "fixtures" folder and
// without its extension, other characters than letters and digits as "_".
std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  if (info.param.empty()) return "NoCorpus";
  std::filesystem::path path = info.param;
  path.replace_extension();
  std::string shown = path.generic_string();
  if (shown.starts_with("fixtures/")) shown.erase(0, 9);
  std::string name;
  for (const char c : shown) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Mealmaster, Corpus, ::testing::ValuesIn(CorpusFiles()), CaseName);

}  // namespace
}  // namespace mastimpt
