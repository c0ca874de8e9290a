# A generated Compu-Chef export that reaches the corners the conversion has:
# missing and repeated fields, sub-headings that hold the heading words,
# odd quantities and units, tildes, tabs and bytes above 126, lines of more
# than 100 characters, and a few very long recipes. Deterministic for a
# given seed. Run with LC_ALL=C.
#   LC_ALL=C awk -v recipes=3000 -v seed=1 -f compu_chef.awk > ODD.TXT
function rnd(n) { state = (state * 16807) % 2147483647; return state % n }
function pick(list,    parts, count) { count = split(list, parts, "|"); return parts[rnd(count) + 1] }
function put(line) { printf "%s\r\n", line }
function odd_byte() { return sprintf("%c", pick("9|12|20|127|130|171|196|205|233|248|250|255|1") + 0) }
function word(    w) {
  w = pick("flour|sugar|eggs|butter|salt|milk|onion|garlic|chicken|beef|rice|water|tomatoes|cheese|cream|oil|pepper|lemon|vanilla|baking")
  if (rnd(40) == 0) w = w odd_byte()
  if (rnd(60) == 0) w = w "~"
  return w
}
function words(n,    s, i) { s = word(); for (i = 2; i <= n; ++i) s = s " " word(); return s }
function row(left, right) { return sprintf("%-35s%s", left, right) }
function ingredient() {
  if (rnd(20) == 0) return pick("----MARINADE----|----BASTING INGREDIENTS----|  OPTIONAL INGREDIENTS:|   ")
  return sprintf("  %s %s %s", pick("1|2|1/2|1 1/2|3/4|.5|1.5|12|4.075|1/0|1000000|A|"),
                 pick("cup|cups|tsp|tsp.|Tbl|T|large|can|pkg|oz|lb|pinch|quarts|whole|"), words(1 + rnd(4)))
}
function recipe(n,    k, count) {
  put("")
  if (rnd(15) != 0) put("               ***** " words(1 + rnd(4)) " " n " *****")
  put("")
  if (rnd(10) != 0) put("Categories: " pick("Main Dish   Poultry     Quick|Soups   Poultry|Baking   Desserts|Ssss  Glass|   "))
  put("")
  if (rnd(10) != 0) put(row("Calories     per serving: " rnd(900), "Number of Servings: " pick("4|12||  6")))
  if (rnd(10) != 0) put(row("Fat grams    per serving: " rnd(60), "Approx. Cook Time: " pick("1 hr|25 min|")))
  if (rnd(10) != 0) put(row("Cholesterol  per serving: " rnd(200), "Marks: " pick("Family favourite||Quick~easy")))
  put("")
  if (rnd(12) != 0) put(pick("          INGREDIENTS|INGREDIENTS|INGREDIENTS:"))
  put("")
  count = rnd(15)
  if (rnd(25) == 0) count = 30 + rnd(40)
  for (k = 0; k < count; ++k) put(ingredient())
  put("")
  if (rnd(12) != 0) put(pick("          DIRECTIONS|DIRECTIONS"))
  put("")
  count = 1 + rnd(8)
  if (n % 997 == 0) count = 2000
  for (k = 0; k < count; ++k) {
    if (rnd(20) == 0) put("")
    else if (rnd(30) == 0) put("See DIRECTIONS above and the INGREDIENTS list, " words(30))
    else put(sprintf("%*s", rnd(4), "") words(3 + rnd(14)))
  }
  put("")
  put("               *** Recipe Via Compu-Chef (tm) ***")
}
BEGIN {
  if (recipes == "") recipes = 3000
  state = seed == "" ? 1 : seed + 0
  for (n = 1; n <= recipes; ++n) recipe(n)
  put("")
  put("   ")
}
