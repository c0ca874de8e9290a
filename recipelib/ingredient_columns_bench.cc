// The ingredient normaliser over a realistic recipe of 20 ingredient lines:
// the Ingredients window filled with lines widened to 79 characters, then
// NormaliseIngredients; and the same lines through NormaliseIngredientLines.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "recipelib/ingredient_columns.h"
#include "recipelib/measurement_table.h"
#include "recipelib/text_windows.h"

namespace {

using recipelib::WindowLine;

constexpr std::array<std::string_view, 20> RecipeLines = {
    "2 1/4 cups all-purpose flour",
    "1 tsp baking soda",
    "1 tsp salt",
    "1 cup butter, softened",
    "3/4 cup granulated sugar",
    "3/4 cup packed brown sugar",
    "1 tsp. vanilla extract",
    "2 large eggs",
    "2 cups semisweet chocolate chips",
    "1 cup chopped walnuts",
    "",
    "FROSTING",
    "8 oz cream cheese",
    "1/2 cup butter",
    "4 cups powdered sugar",
    "1.5 T milk",
    "1 pinch nutmeg",
    "12 pecan halves",
    "salt and pepper to taste",
    "1234567 sprinkles",
};

using Recipe = std::array<WindowLine, RecipeLines.size()>;

// Sets the tables up and gives the recipe's lines widened to 79 characters.
Recipe PreparedLines() {
  recipelib::NotePadEnabled = false;
  recipelib::ShoppingListEnabled = false;
  recipelib::InitMeasurementTable();
  recipelib::InitTextWindows();
  Recipe lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i] = RecipeLines[i];
    recipelib::PadText(lines[i], recipelib::BlankLine.View(), 79);
  }
  return lines;
}

void BM_NormaliseIngredients(benchmark::State& state) {
  const Recipe lines = PreparedLines();
  for (auto _ : state) {
    recipelib::ClearWindow(recipelib::IngredientsWindow);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      recipelib::WindowLineAt(recipelib::IngredientsWindow, i + 1) = lines[i];
    }
    recipelib::NormaliseIngredients(recipelib::IngredientsWindow);
    benchmark::DoNotOptimize(recipelib::IngredientsWindow.Buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_NormaliseIngredients);

// The same recipe the way the writers hand it over: the list of lines,
// normalised in place.
void BM_NormaliseIngredientLines(benchmark::State& state) {
  const Recipe lines = PreparedLines();
  Recipe work;
  for (auto _ : state) {
    work = lines;
    recipelib::NormaliseIngredientLines(work);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_NormaliseIngredientLines);

}  // namespace

BENCHMARK_MAIN();
