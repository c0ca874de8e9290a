# Writes a generated Edna's Cook Book collection of `recipes` recipes
# (default 100000) into the current folder as LIST.ECB and RECIPE.ECB, CR LF
# line ends: the collection of bookimpt_bench.cc.
#   awk -v recipes=100000 -f make_collection.awk
BEGIN {
  if (recipes == "") recipes = 100000
  list = "LIST.ECB"
  book = "RECIPE.ECB"
  printf "                         RECIPE LIST\r\n\r\n" > list
  printf "" > book
  for (i = 1; i <= recipes; ++i) {
    title = "Recipe number " i
    printf "%-42sMain Dishes     (Family)\r\n", title > list
    printf "  %s\r\nA dish for every day.\r\n\r\n", title > book
    printf "  2 cups flour\r\n  1 tsp salt\r\n  3 eggs, beaten\r\n  1 cup milk\r\n\r\n" > book
    printf "Mix the flour and the salt, then beat in the eggs and the milk.\r\n" > book
    printf "Bake at 375 degrees for 25 minutes, until golden.\r\n\r\nServe warm.\r\n" > book
  }
}
