// The Compu-Chef writer in this process: the ingredient section and the
// preparation wrap of blocks that the reader has read from small exports.
#include "chefimpt/chef_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chefimpt/chef_reader.h"
#include "recipelib/ingredient_columns.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/text_input.h"
#include "recipelib/platform/text_output.h"
#include "recipelib/testing/test_support.h"

namespace chefimpt {
namespace {

using recipelib::testing::PaddedTo79;
using recipelib::testing::ReadFileBytes;
using recipelib::testing::SameBytes;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

// The tests push small exports through the reader and the writer and compare the bytes that come
// out. The fixture's Write turns a list of lines into an export file, has it read and extracted,
// runs one of the two section writers and returns the output file's content. Both halves work on
// shared state, the block's lines and the source and output files, so each call must open, read,
// extract, write and close in that order. Wrapped directions are compared with literal text,
// ingredient lines with what the normaliser makes of the expected input.
const std::string Marker = "*** Recipe Via Compu-Chef (tm) ***";

// Every line gets its CR LF, the last one too, so an empty string in the list stands for an empty
// line, while an empty list gives no bytes at all.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

enum class Section { Ingredients, Preparation };

class ChefWriter : public ::testing::Test {
 protected:
  void SetUp() override { InitChefConverter(); }
  // The two files are globals that outlive the fixture; this runs before dir_ is destroyed, so
  // neither is still open when the directory object goes.
  void TearDown() override {
    recipelib::platform::Close(recipelib::SourceFile);
    recipelib::platform::Close(recipelib::OutputFile);
  }

  // Reads and extracts the block `lines` plus a marker line, writes one of
  // its sections and returns what was written.
  std::string Write(const std::vector<std::string>& lines, Section section) {
    // The marker must come last: the writers take the block's last line as the marker and stop one
    // line before it, so without it the last direction would be left out.
    std::vector<std::string> block = lines;
    block.push_back(Marker);
    WriteFileBytes(dir_.File("EXPORT.TXT"), DosLines(block));
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(recipelib::platform::OpenForReading(recipelib::SourceFile, dir_.File("EXPORT.TXT")),
              recipelib::platform::FileResult::Ok);
    // Cases in a loop reuse the same two names, so the exact comparison depends on OUT.TXT
    // starting out empty on each call.
    EXPECT_EQ(recipelib::platform::CreateForWriting(recipelib::OutputFile, dir_.File("OUT.TXT")),
              recipelib::platform::FileResult::Ok);
    // Extraction has to come between reading and writing: the writers look for "<I>" and "<P>"
    // lines, not for the headings as the export spells them.
    ReadChefBlock();
    ExtractChefFields();
    if (section == Section::Ingredients) {
      WriteChefIngredients();
    } else {
      WriteChefPreparation();
    }
    // Closed before the file is read back, so that no output is still held in a buffer.
    recipelib::platform::Close(recipelib::SourceFile);
    recipelib::platform::Close(recipelib::OutputFile);
    return ReadFileBytes(dir_.File("OUT.TXT"));
  }

  TempDir dir_;
};

TEST(IsBlankLine, HoldsOnlySpaces) {
  struct Case {
    const char* line;
    bool blank;
  };
  // Only the space character counts as blank, so a lone tab makes a line with text.
  const Case cases[] = {{"", true}, {"   ", true}, {" x ", false}, {"\t", false}, {"a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsBlankLine(ChefLine(c.line)), c.blank);
  }
}

// LayOutIngredientLine done the plain way, a character at a time: the
// trailing spaces removed, each run of spaces folded into one, the text cut
// or widened to 79 characters.
recipelib::WindowLine LaidOutOneByOne(const ChefLine& line) {
  std::string text(line.View());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::string folded;
  for (const char c : text) {
    // The test looks at what was kept, so the first space of a leading run stays: "  1 1/2 cups
    // flour" becomes " 1 1/2 cups flour".
    if (c == ' ' && !folded.empty() && folded.back() == ' ') continue;
    folded += c;
  }
  // One call does both jobs: it cuts a longer text at 79 characters and fills a shorter one with
  // spaces.
  folded.resize(recipelib::WindowLine::Capacity, ' ');
  return recipelib::WindowLine(std::string_view(folded));
}

TEST(LayOutIngredientLine, EqualsTheOneByOneLayOut) {
  std::vector<std::string> lines = {
      "",
      " ",
      "  1 1/2 cups  flour",
      "2    tsp     baking powder",
      std::string(15, 'a') + "  b",                        // a run across two blocks
      std::string(16, 'a') + "   b",                       // a run at a block's start
      std::string(15, 'a') + " " + std::string(20, ' ') + "x",  // a run over a whole block
      std::string(100, 'x'),                               // cut to 79
      std::string(90, 'x') + "          ",
      std::string(1, 'a') + std::string(99, ' '),  // not "a" + ...: GCC 12 warns wrongly
      std::string(100, ' '),
      // 78 characters kept before a block of several runs split by double
      // blanks: the runs after the 79th must not be copied at all.
      "1  oz  " + std::string(73, 'x') + "abcdefghijklm  zQRST",
      std::string(77, 'x') + "  a  b  c  d  e  f  g",
  };
  // Lines of letters and runs of spaces of every length, from a fixed seed.
  unsigned seed = 12345;
  auto next = [&seed](unsigned below) { return recipelib::testing::NextSeeded(seed, below); };
  for (int n = 0; n < 2000; ++n) {
    std::string line;
    const unsigned length = next(101);
    while (line.size() < length) line += next(3) == 0 ? 'x' : ' ';
    lines.push_back(line);
  }
  for (const std::string& text : lines) {
    SCOPED_TRACE("[" + text + "]");
    ChefLine line;
    // The characters after the text are left over from an earlier line.
    line.Assign(std::string(100, '#'));
    line.Assign(text);
    recipelib::WindowLine laid_out = "left over";
    LayOutIngredientLine(line, laid_out);
    EXPECT_EQ(laid_out, LaidOutOneByOne(line));
    EXPECT_EQ(line, text);
  }
}

TEST_F(ChefWriter, WrapsDirectionsAt47Columns) {
  const std::string words63 = "Mix the flour and the sugar in a large bowl, then add the milk.";
  const std::string word60(60, 'w');
  const std::string twenty1 = "Heat the oven today.";
  const std::string twenty2 = "Grease a baking tin.";
  struct Case {
    const char* name;
    std::vector<std::string> directions;
    std::vector<std::string> written;
  };
  // In the 63-character line the last space among the first 47 is the 45th character, so the cut
  // keeps 45, trailing space included, and 18 stay pending; "Stir well." then makes 18 + 1 + 10 =
  // 29, which is written at once. The two 20-character lines would fit together but stay apart,
  // because nothing is pending after a short line. In the last case 10 b's, a space and 40 c's
  // make 51, so a second cut follows the b's. The degree sign's literal is split because F would
  // be read as part of the hex escape.
  const Case cases[] = {
      {"a 63-character line",
       {words63},
       {"Mix the flour and the sugar in a large bowl, ", "then add the milk."}},
      {"two short lines stay apart", {twenty1, twenty2}, {twenty1, twenty2}},
      {"a 60-character word and a blank line",
       {word60, "", "Next."},
       {std::string(47, 'w'), std::string(13, 'w'), "", "Next."}},
      {"the remainder of a cut joins the next line",
       {words63, "Stir well."},
       {"Mix the flour and the sugar in a large bowl, ", "then add the milk. Stir well."}},
      {"a blank line between paragraphs",
       {words63, "", "Bake."},
       {"Mix the flour and the sugar in a large bowl, ", "then add the milk.", "", "Bake."}},
      {"two blank lines give two empty lines", {"One.", "", "", "Two."}, {"One.", "", "", "Two."}},
      {"one blank line at each end is skipped", {"", "One.", ""}, {"One."}},
      {"only one blank line is skipped at each end", {"", "", "One.", "", ""}, {"", "One.", ""}},
      {"a single blank line", {""}, {}},
      {"no directions", {}, {}},
      {"a degree sign",
       {"Bake at 350~F."},
       {"Bake at 350\xF8"
        "F."}},
      {"a joined text that reaches 47 is cut again",
       {std::string(40, 'a') + " " + std::string(10, 'b'), std::string(40, 'c')},
       {std::string(40, 'a') + " ", std::string(10, 'b') + " ", std::string(40, 'c')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ingredient section is left empty; the directions need their heading, as nothing is
    // written without a "<P>" line.
    std::vector<std::string> block = {"INGREDIENTS", "DIRECTIONS"};
    block.insert(block.end(), c.directions.begin(), c.directions.end());
    EXPECT_TRUE(SameBytes(Write(block, Section::Preparation), DosLines(c.written)));
  }
}

TEST_F(ChefWriter, WritesNoPreparationLinesWithoutADirectionHeading) {
  // With no direction heading, "Mix it." counts as an ingredient line, so the preparation writer
  // returns before writing anything.
  EXPECT_EQ(Write({"INGREDIENTS", "1 cup flour", "Mix it."}, Section::Preparation), "");
}

// The normaliser's layout of `lines`, each widened to 79 characters, as
// lines of a file.
std::string Normalised(const std::vector<std::string>& lines) {
  std::vector<recipelib::WindowLine> window_lines;
  for (const std::string& line : lines) window_lines.push_back(PaddedTo79(line));
  // The lines are laid out in place. As the expected text comes from the normaliser itself, these
  // cases check which lines reach it and in what form, not its columns.
  recipelib::NormaliseIngredientLines(window_lines);
  std::string text;
  for (const recipelib::WindowLine& line : window_lines) {
    text += std::string(line.View()) + "\r\n";
  }
  return text;
}

TEST_F(ChefWriter, WritesTheIngredientSectionThroughTheNormaliser) {
  struct Case {
    const char* name;
    std::vector<std::string> block;
    std::vector<std::string> reaching;  // the section as it reaches the normaliser
  };
  const Case cases[] = {
      {"runs of spaces folded",
       {"INGREDIENTS", "  2    cups   flour  ", "DIRECTIONS"},
       {"2 cups flour"}},
      {"empty section", {"INGREDIENTS", "DIRECTIONS", "Mix."}, {}},
      {"blank lines at the end stay blank",
       {"INGREDIENTS", "1 tsp salt", "", "   ", "DIRECTIONS"},
       {"1 tsp salt", "", ""}},
      {"no ingredient heading", {"1 tsp salt", "DIRECTIONS", "Mix."}, {}},
      {"no direction heading: up to the marker line",
       {"INGREDIENTS", "1 tsp salt", "Mix."},
       {"1 tsp salt", "Mix."}},
      {"the last headings count",
       {"INGREDIENTS", "not this", "INGREDIENTS", "1 tsp salt", "DIRECTIONS", "x", "DIRECTIONS"},
       {"1 tsp salt", "<P>", "x"}},
      {"a line cut at 79 characters",
       {"INGREDIENTS", std::string(90, 'x'), "DIRECTIONS"},
       {std::string(79, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBytes(Write(c.block, Section::Ingredients), Normalised(c.reaching)));
  }
}

TEST_F(ChefWriter, NormalisesALongSectionInWindowsOf50Lines) {
  // Units of different widths in each window, so a window laid out on its
  // own shows in its columns.
  std::vector<std::string> block = {"INGREDIENTS"};
  std::vector<recipelib::WindowLine> lines;
  for (int i = 1; i <= 120; ++i) {
    // The number at the end makes each line unique, so a lost, repeated or misplaced line shows.
    const std::string line = i <= 50    ? "1 tsp salt " + std::to_string(i)
                             : i <= 100 ? "12 tablespoons sugar " + std::to_string(i)
                                        : "1 1/2 cup milk " + std::to_string(i);
    block.push_back(line);
    lines.push_back(PaddedTo79(line));
  }
  block.push_back("DIRECTIONS");
  const std::string written = Write(block, Section::Ingredients);

  std::string expected;
  // 120 lines give windows of 50, 50 and 20, each laid out without regard to the others.
  for (std::size_t first = 0; first < lines.size(); first += 50) {
    const std::size_t count = std::min<std::size_t>(50, lines.size() - first);
    recipelib::ClearWindow(recipelib::IngredientsWindow);
    for (std::size_t i = 0; i < count; ++i) {
      recipelib::WindowLineAt(recipelib::IngredientsWindow, i + 1) = lines[first + i];
    }
    recipelib::NormaliseIngredients(recipelib::IngredientsWindow);
    for (std::size_t i = 1; i <= count; ++i) {
      expected += std::string(recipelib::WindowLineAt(recipelib::IngredientsWindow, i).View());
      expected += "\r\n";
    }
  }
  EXPECT_TRUE(SameBytes(written, expected));
  // Checks the number of lines by itself, independent of how the expected text was built.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 120);
}

}  // namespace
}  // namespace chefimpt
