// Every export of the shared Meal-Master corpus converted from end to end:
// no crash, the unexpected-end stop only where the file's header lines call
// for it, one record per recipe read, and each record in the shape of the
// Mealwright format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recipelib/testing/test_support.h"

namespace mastimpt {
namespace {

using recipelib::testing::CorpusDirectory;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::TempDir;

const std::string Program = MASTIMPT_PATH;
constexpr std::string_view HeaderText = "Meal-Master (tm)";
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

// What the header lines of a file give: the recipes converted before a stop
// and whether the stop comes. A recipe ends on the line before the next
// header line, or 3 lines before the end of the file for the last one; it
// stops when its closing line is less than 3 lines after its header line, or
// is the last line of the file.
struct Expectation {
  std::size_t Recipes = 0;
  std::size_t Converted = 0;
  bool Stops = false;
};

Expectation Expect(const std::vector<std::string_view>& lines) {
  std::vector<long long> headers;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(HeaderText) != std::string_view::npos) {
      headers.push_back(static_cast<long long>(i + 1));
    }
  }
  Expectation expected;
  expected.Recipes = headers.size();
  const long long line_count = static_cast<long long>(lines.size());
  for (std::size_t k = 0; k < headers.size(); ++k) {
    const long long closing = k + 1 < headers.size() ? headers[k + 1] : line_count - 2;
    if (closing < headers[k] + 3 || closing >= line_count) {
      expected.Stops = true;
      return expected;
    }
    ++expected.Converted;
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
  }
  EXPECT_EQ(records, expected.Converted);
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
