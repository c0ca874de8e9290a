#!/usr/bin/env bash
# Speed and memory of mastimpt on a large archive: repeats the Meal-Master
# corpus into a file of at least 100 MB (and twice and four times that),
# converts each with the answer "Y" and the console redirected, and reports
# MB/s, the ratio to one sequential line scan (wc -l) of the same file in
# the same run, the times for 1x, 2x and 4x, and the peak memory.
#
#   mastimpt/bench/run_bench.sh [corpus folder] [runs per size]
#
# The work folder (archives and RECIPE.TXT) is under $BENCH_DIR, by default
# a fresh folder in /tmp; it is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
corpus=${1:-"$root/../shared/corpus/mealmaster"}
runs=${2:-3}
target_mb=100

if [ ! -d "$corpus" ]; then
  echo "no corpus at $corpus" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq time >/dev/null; else sudo apt-get install -y -qq time >/dev/null; fi
fi

build="$root/build/mastimpt-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMEALWRIGHT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target mastimpt >/dev/null
program="$build/mastimpt/mastimpt"

work=$(mktemp -d "${BENCH_DIR:-/tmp}/mastimpt-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The corpus exports in a fixed order, repeated until the archive is large
# enough; the larger archives repeat the first one.
mapfile -t files < <(find "$corpus" -type f -name '*.mmf' | sort)
base="$work/archive-1x.mmf"
: >"$base"
while [ "$(stat -c %s "$base")" -lt $((target_mb * 1000 * 1000)) ]; do
  cat "${files[@]}" >>"$base"
done
cat "$base" "$base" >"$work/archive-2x.mmf"
cat "$work/archive-2x.mmf" "$work/archive-2x.mmf" >"$work/archive-4x.mmf"

now() { date +%s.%N; }

# The best of $runs wall-clock times of a command, in seconds.
best_time() {
  local best="" start end t
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.4f' "$best"
}

convert() {  # archive
  (cd "$work" && printf 'Y' | "$program" "$1" >/dev/null)
}

printf '%-6s %10s %9s %9s %9s %8s %10s\n' size MB seconds MB/s "wc -l s" "x wc -l" "peak KB"
for size in 1x 2x 4x; do
  archive="$work/archive-$size.mmf"
  bytes=$(stat -c %s "$archive")
  mb=$(echo "$bytes / 1000000" | bc -l)
  cat "$archive" >/dev/null  # into the page cache, for both programs alike
  wc_time=$(best_time wc -l "$archive")
  convert_time=$(best_time convert "$archive")
  peak=$(cd "$work" && printf 'Y' | /usr/bin/time -v "$program" "$archive" 2>&1 >/dev/null |
         awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
  printf '%-6s %10.1f %9.3f %9.1f %9.4f %8.1f %10s\n' "$size" "$mb" "$convert_time" \
         "$(echo "$mb / $convert_time" | bc -l)" "$wc_time" \
         "$(echo "$convert_time / $wc_time" | bc -l)" "$peak"
done
