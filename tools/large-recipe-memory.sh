#!/usr/bin/env bash
# Peak memory of mastimpt and chefimpt on an export that holds one recipe of
# about 40 MB, once made of preparation lines and once of ingredient lines,
# beside a few small recipes. Memory that grows with the size of one recipe
# shows here and nowhere else: the other benchmarks convert many recipes of
# the usual size. Each run converts with the answer "Y", the console thrown
# away, in a memory-backed folder; the peak is the largest resident size.
#
#   tools/large-recipe-memory.sh [megabytes]
#
# BENCH_BUILD: a build tree to measure (holding mastimpt/mastimpt and
#   chefimpt/chefimpt) instead of the release copy built in
#   build/mastimpt-bench. BENCH_DIR: where the work folder goes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source "$root/tools/bench-lib.sh"
megabytes=${1:-40}

bench_prepare "$root" mastimpt
build=$(dirname "$(dirname "$program")")
bytes=$((megabytes * 1024 * 1024))

# A Meal-Master export: two small recipes, the large one, a small one.
master_export() {  # kind of the large recipe's lines: steps or ingredients
  awk -v bytes="$bytes" -v kind="$1" 'function put(s) { printf "%s\r\n", s; written += length(s) + 2 }
    function recipe(title, count, kind,   i) {
      put("MMMMM----- Recipe via Meal-Master (tm) v8.05"); put(" ")
      put("      Title: " title); put(" Categories: Test"); put("      Yield: 4"); put(" ")
      if (kind == "ingredients") {
        for (i = 1; i <= count && written < bytes; ++i) put(sprintf("%7s %-2s %-29s", i % 8 + 1, "c", "flour, sifted " i))
      } else {
        put("      1 c  flour"); put(" ")
        for (i = 1; i <= count && written < bytes; ++i) put(sprintf("Stir the batter well, step %-9d, until it is smooth.", i))
      }
      put(""); put("MMMMM")
    }
    BEGIN { recipe("Small", 3, "steps"); recipe("Other", 3, "steps")
            recipe("Large", bytes, kind); recipe("Last", 3, "steps"); put(""); put("") }'
}

# A Compu-Chef export: the same shapes.
chef_export() {  # steps or ingredients
  awk -v bytes="$bytes" -v kind="$1" 'function put(s) { printf "%s\r\n", s; written += length(s) + 2 }
    function recipe(title, count, kind,   i) {
      put(""); put("               ***** " title " *****"); put("")
      put("Categories: Test"); put("")
      put(sprintf("%-35s%s", "Calories     per serving: 250", "Number of Servings: 4")); put("")
      put("          INGREDIENTS"); put("")
      if (kind == "ingredients") {
        for (i = 1; i <= count && written < bytes; ++i) put(sprintf("  %d cups  flour, sifted, for the step %-12d", i % 8 + 1, i))
      } else {
        put("  1 cup  flour")
      }
      put(""); put("          DIRECTIONS"); put("")
      if (kind != "ingredients") {
        for (i = 1; i <= count && written < bytes; ++i) put(sprintf("Stir the batter well, step %-9d, until it is smooth.", i))
      } else {
        put("Bake it.")
      }
      put(""); put("          *** Recipe Via Compu-Chef (tm) ***")
    }
    BEGIN { recipe("Small", 3, "steps"); recipe("Other", 3, "steps")
            recipe("Large", bytes, kind); recipe("Last", 3, "steps"); put("") }'
}

printf '%-10s %-12s %10s %12s %s\n' program "large recipe" "input MB" "peak KB" "under 64 MB"
for converter in mastimpt chefimpt; do
  for kind in steps ingredients; do
    input="$work/$converter-$kind.txt"
    if [ "$converter" = mastimpt ]; then master_export "$kind" >"$input"; else chef_export "$kind" >"$input"; fi
    peak=$(bench_peak_kb "$build/$converter/$converter" "$input")
    size=$(stat -c %s "$input")
    verdict=no
    if [ "$peak" -lt 65536 ]; then verdict=yes; fi
    printf '%-10s %-12s %10s %12s %s\n' "$converter" "$kind" "$(bench_divide "$size" 1048576 1)" \
      "$peak" "$verdict"
  done
done
