# Writes a generated Compu-Chef export of `recipes` recipes (default 100000)
# to standard output, CR LF line ends: the recipe of chefimpt_bench.cc, so
# the two benchmarks convert the same text.
#   awk -v recipes=100000 -f make_export.awk > EXPORT.TXT
function row(left, right) { return sprintf("%-35s%s", left, right) }
function put(line) { printf "%s\r\n", line }
BEGIN {
  if (recipes == "") recipes = 100000
  for (n = 1; n <= recipes; ++n) {
    put("")
    put("               ***** Recipe Number " n " *****")
    put("")
    put("Categories: Main Dish   Poultry     Quick")
    put("")
    put(row("Calories     per serving: 250", "Number of Servings: 4"))
    put(row("Fat grams    per serving: 10", "Approx. Cook Time: 1 hr"))
    put(row("Cholesterol  per serving: 45", "Marks: Family favourite"))
    put("")
    put("          INGREDIENTS")
    put("")
    put("  1 1/2 cups  flour")
    put("  2    tsp     baking powder")
    put("  1/2 tsp  salt")
    put("  3    large   eggs")
    put("  1 cup   milk")
    put("  2 Tbl   butter, melted")
    put("  1/4 cup  sugar")
    put("           Filling of your choice")
    put("")
    put("          DIRECTIONS")
    put("")
    put("Heat the oven to 375~F. Sift the flour, baking powder and salt together into a bowl.")
    put("Beat the eggs with the milk, butter and sugar and stir into the dry ingredients.")
    put("")
    put("Pour into a greased tin and bake 25 minutes, until golden.")
    put("")
    put("               *** Recipe Via Compu-Chef (tm) ***")
  }
}
