// Converts a generated collection of 100 000 recipes with the real BOOKIMPT
// (answer "Y", output to a pipe) and reports the rate over both input files.
#include <benchmark/benchmark.h>

#include <string>

#include "recipelib/testing/test_support.h"

namespace {

using recipelib::testing::RunProgram;
using recipelib::testing::TempDir;
using recipelib::testing::WriteFileBytes;

constexpr int RecipeCount = 100000;

// Both input texts are built and written once, before the timed loop, so the measured time covers
// the program's runs and not the generation.
void BM_ConvertCollection(benchmark::State& state) {
  TempDir dir;
  std::string list = "                         RECIPE LIST\r\n\r\n";
  std::string recipes;
  for (int i = 1; i <= RecipeCount; ++i) {
    std::string title = "Recipe number " + std::to_string(i);
    std::string line = title;
    // Padding to 42 puts "Main Dishes" and its five spaces in columns 43-58; the "(" falls on
    // column 59, which is not read, and "Family)" starts at column 60, where SetEntryFromLine
    // drops the bracket.
    line.resize(42, ' ');
    line += "Main Dishes     (Family)";
    list += line + "\r\n";
    recipes += "  " + title + "\r\nA dish for every day.\r\n\r\n";
    recipes += "  2 cups flour\r\n  1 tsp salt\r\n  3 eggs, beaten\r\n  1 cup milk\r\n\r\n";
    recipes += "Mix the flour and the salt, then beat in the eggs and the milk.\r\n";
    recipes += "Bake at 375 degrees for 25 minutes, until golden.\r\n\r\nServe warm.\r\n";
  }
  WriteFileBytes(dir.File("LIST.ECB"), list);
  WriteFileBytes(dir.File("RECIPE.ECB"), recipes);
  for (auto _ : state) {
    const auto run = RunProgram(BOOKIMPT_PATH, {}, dir.Path(), "Y");
    if (run.ExitCode != 0) state.SkipWithError("bookimpt failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(list.size() + recipes.size()));
}
// Real time is measured because the conversion runs in a child process, whose CPU time the
// benchmark's own does not include.
BENCHMARK(BM_ConvertCollection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
