# A generated Edna's Cook Book collection, LIST.ECB and RECIPE.ECB in the
# current folder, that reaches the corners the conversion has: titles with
# blanks around them, empty and one-field category columns, list headings,
# lines before the first title, empty lines in odd places, bytes above 126
# and long lines. Deterministic for a given seed. Run with LC_ALL=C.
#   LC_ALL=C awk -v recipes=3000 -v seed=1 -f ednas_cook_book.awk
function rnd(n) { state = (state * 16807) % 2147483647; return state % n }
function pick(list,    parts, count) { count = split(list, parts, "|"); return parts[rnd(count) + 1] }
function word() {
  return pick("flour|sugar|eggs|butter|salt|milk|onion|garlic|chicken|beef|rice|water|cheese|cream") \
         (rnd(40) == 0 ? sprintf("%c", pick("9|130|171|233|248") + 0) : "")
}
function words(n,    s, i) { s = word(); for (i = 2; i <= n; ++i) s = s " " word(); return s }
BEGIN {
  if (recipes == "") recipes = 3000
  state = seed == "" ? 1 : seed + 0
  list = "LIST.ECB"
  book = "RECIPE.ECB"
  printf "                         RECIPE LIST\r\n\r\n" > list
  printf "Edna's Cook Book\r\n  printed collection\r\n\r\n" > book
  for (i = 1; i <= recipes; ++i) {
    title = words(1 + rnd(3)) " " i
    if (i % 500 == 0) printf "\r\n                         RECIPE LIST\r\n\r\n" > list
    printf "%-42s%-16s %s\r\n", title, pick("Main Dishes|Desserts||Soups and Stews"), \
           pick("(Family)|(Quick)||(A)") > list
    printf "%s%s\r\n", pick("  |||    "), title > book
    if (rnd(3)) printf "%s\r\n", words(4) > book
    printf "%s\r\n", pick("||   ") > book
    n = rnd(8)
    for (k = 0; k < n; ++k) printf "  %s %s\r\n", pick("2 cups|1 tsp|3|1/2 cup"), words(2) > book
    printf "\r\n" > book
    n = 1 + rnd(5)
    if (i % 997 == 0) n = 3000
    for (k = 0; k < n; ++k) {
      if (rnd(6) == 0) printf "\r\n" > book
      else printf "%s\r\n", words(3 + rnd(40)) > book
    }
  }
}
