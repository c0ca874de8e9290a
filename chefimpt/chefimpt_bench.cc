// The speed of CHEFIMPT on a generated Compu-Chef export of 100 000 recipes:
// the real program, answer "Y", console to a pipe, RECIPE.TXT in a
// temporary directory. Reports the export's megabytes per second and the
// largest resident size a run reached.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "recipelib/testing/test_support.h"

namespace {

using recipelib::testing::RunProgram;
using recipelib::testing::RunResult;
using recipelib::testing::TempDir;

constexpr int RecipeCount = 100000;

std::string Row(const std::string& left, const std::string& right) {
  std::string row = left;
  row.resize(35, ' ');
  return row + right;
}

// One recipe of the shape an export holds: title, categories, the three
// nutrition lines, eight ingredient lines and two paragraphs of directions.
void AppendRecipe(std::string& out, int number) {
  const std::string n = std::to_string(number);
  const std::string lines[] = {
      "",
      "               ***** Recipe Number " + n + " *****",
      "",
      "Categories: Main Dish   Poultry     Quick",
      "",
      Row("Calories     per serving: 250", "Number of Servings: 4"),
      Row("Fat grams    per serving: 10", "Approx. Cook Time: 1 hr"),
      Row("Cholesterol  per serving: 45", "Marks: Family favourite"),
      "",
      "          INGREDIENTS",
      "",
      "  1 1/2 cups  flour",
      "  2    tsp     baking powder",
      "  1/2 tsp  salt",
      "  3    large   eggs",
      "  1 cup   milk",
      "  2 Tbl   butter, melted",
      "  1/4 cup  sugar",
      "           Filling of your choice",
      "",
      "          DIRECTIONS",
      "",
      "Heat the oven to 375~F. Sift the flour, baking powder and salt together into a bowl.",
      "Beat the eggs with the milk, butter and sugar and stir into the dry ingredients.",
      "",
      "Pour into a greased tin and bake 25 minutes, until golden.",
      "",
      "               *** Recipe Via Compu-Chef (tm) ***",
  };
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
}

void BM_ConvertExport(benchmark::State& state) {
  TempDir dir;
  std::string source;
  source.reserve(static_cast<std::size_t>(RecipeCount) * 900);
  for (int number = 1; number <= RecipeCount; ++number) AppendRecipe(source, number);
  recipelib::testing::WriteFileBytes(dir.File("EXPORT.TXT"), source);
  const std::size_t export_size = source.size();
  // Let go of the text before the runs, so that the children forked to start
  // the program do not count it in their resident size.
  std::string().swap(source);

  for (auto _ : state) {
    const RunResult run = RunProgram(CHEFIMPT_PATH, {"EXPORT.TXT"}, dir.Path(), "Y");
    if (run.ExitCode != 0) {
      state.SkipWithError("chefimpt did not end normally");
      break;
    }
    benchmark::DoNotOptimize(run.Output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(export_size));
  state.counters["recipes"] = RecipeCount;
  state.counters["export_MB"] = static_cast<double>(export_size) / 1e6;
  state.counters["output_MB"] =
      static_cast<double>(recipelib::testing::ReadFileBytes(dir.File("RECIPE.TXT")).size()) / 1e6;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ConvertExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
