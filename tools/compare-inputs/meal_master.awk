# A generated Meal-Master export that reaches the corners the conversion
# has: both header styles, titles without a label, two ingredient columns
# of every unit code (and unknown ones), odd quantities, group headings,
# degree signs, tildes, tabs and bytes above 126, rules of dashes, blocks of
# more than 25 lines, lines of more than 100 characters, line feeds inside
# lines, and a few very long recipes (one of more than 4 MiB). Deterministic
# for a given seed. Run with LC_ALL=C.
#   LC_ALL=C awk -v recipes=3000 -v seed=1 -f meal_master.awk > ODD.MMF
function rnd(n) { state = (state * 16807) % 2147483647; return state % n }
function pick(list,    parts, count) { count = split(list, parts, "|"); return parts[rnd(count) + 1] }
function put(line) { printf "%s\r\n", line }
function odd_byte() { return sprintf("%c", pick("9|12|20|127|130|171|196|205|233|248|250|255|1|0") + 0) }
function word(    w) {
  w = pick("flour|sugar|eggs|butter|salt|milk|onion|garlic|chicken|beef|rice|water|tomatoes|cheese|cream|oil|pepper|lemon|vanilla|baking")
  if (rnd(40) == 0) w = w odd_byte()
  if (rnd(60) == 0) w = w "~"
  if (rnd(30) == 0) w = toupper(substr(w, 1, 1)) substr(w, 2)
  return w
}
function words(n,    s, i) { s = word(); for (i = 2; i <= n; ++i) s = s " " word(); return s }
function amount() {
  return pick("1|2|3|1/2|1 1/2|3/4|1/3|2/3|.5|1.5|0.25|12|100|1/8|7/8|4.075|.0750000001|0.9370000004|2.96|1/0|/2|1/2/3|2 3/0|1000000|999999|5.|.|  1 |1-2|A|12345678|0|00|1 1|3 1/2|.125")
}
function unit() {
  return pick("bn|cn|c |dr|ga|g |lg|l |md|pn|pt|pk|qt|sm|ts|tb|ct|sl|ea|  |  |  |C |T |xx|oz|lb|t |ds|cl|mg|ml|kg")
}
function column(    a) {
  if (rnd(25) == 0) return pick("MMMMM-----SAUCE-----|-----CRUST-----|------------------FILLING------------------|FOR THE TOPPING:|   ---------- |MMMMM")
  a = amount()
  if (rnd(15) == 0) a = ""
  return sprintf("%7s %s %s", a, unit(), words(1 + rnd(4)))
}
function block_line(    left, right) {
  left = column()
  if (rnd(3) == 0) return left
  right = column()
  if (rnd(10) == 0) left = left odd_byte()
  return sprintf("%-39.39s  %s", left, right)
}
function prep_line(    kind, s, i) {
  kind = rnd(40)
  if (kind == 0) return "-----"
  if (kind == 1) return "------------------------------------------"
  if (kind == 2) return "------ " word() " ------"
  if (kind == 3) return "xxxxxxxx"
  if (kind == 4) return "x"
  if (kind == 5) return "      "
  if (kind == 6) { s = ""; for (i = 0; i < 14; ++i) s = s words(1); return s words(8) }
  if (kind == 7) return "Bake at 350~F, or 175" sprintf("%c", 248) "C, for 1 hour"
  if (kind == 8) return "  A-B-C -- a hyphen-ed line with 6 dashes: ------"
  if (kind == 9) return "   " words(3) "\n" words(2)
  if (kind == 10) return words(2) "\t" words(2) sprintf("%c", 20)
  return sprintf("%*s", rnd(5), "") words(3 + rnd(12))
}
function recipe(n,    k, rows, lines, title) {
  if (rnd(2) == 0) put("MMMMM----- Recipe via Meal-Master (tm) v8.05")
  else put("---------- Recipe via Meal-Master (tm) v8.02")
  put("")
  title = words(1 + rnd(5)) " " n
  if (rnd(10) == 0) put(title)
  else put(sprintf("%*sTitle: %s", rnd(7), "", title))
  put(" Categories: " pick("Desserts, Pies|Main Dish, Beef|soups and stews||Breads, Cakes, Cookies, Candies, Jams, Sauces|Vegetables|Ssss, Glass"))
  put(pick("      Yield: 4 servings|   Servings:  4|   Servings: 12|Yield: 1 loaf|  Servings: "))
  put("")
  rows = rnd(12)
  if (rnd(20) == 0) rows = 26 + rnd(20)
  for (k = 0; k < rows; ++k) {
    put(block_line())
    if (rnd(30) == 0) { put(""); put(pick("MMMMM-----THE SAUCE-----|-----CRUST-----|---------------------------------")) }
  }
  put("")
  lines = 1 + rnd(15)
  if (n % 997 == 0) lines = 3000
  if (n == 1500) lines = 90000
  for (k = 0; k < lines; ++k) put(prep_line())
  if (rnd(8) == 0) put(sprintf("%*sRecipe by: someone", rnd(30), ""))
  put("")
  put(rnd(2) == 0 ? "MMMMM" : "-----")
  put("")
}
BEGIN {
  if (recipes == "") recipes = 3000
  state = seed == "" ? 1 : seed + 0
  put("Text before the first header, a mail header perhaps")
  put("")
  for (n = 1; n <= recipes; ++n) recipe(n)
}
