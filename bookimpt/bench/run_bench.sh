#!/usr/bin/env bash
# Speed and memory of bookimpt on a generated Edna's Cook Book collection
# (the one of bookimpt_bench.cc, 100 000 recipes: 1x) and on collections of
# 2, 4 and 8 times as many recipes, in a memory-backed folder: median
# wall-clock time, MB/s over both files, the ratio to the floor program,
# to `cat F F > out` and to `wc -l F` (F being LIST.ECB and RECIPE.ECB)
# measured in the same run, on two cores and on one, and the peak memory.
#
#   bookimpt/bench/run_bench.sh [recipes] [runs per size]
#
# BENCH_DIR, BENCH_BUILD, BENCH_CPUS, BENCH_CPU and BENCH_CALLGRIND=1 as for
# mastimpt/bench/run_bench.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source "$root/tools/bench-lib.sh"
recipes=${1:-100000}
bench_runs=${2:-5}

bench_prepare "$root" bookimpt
echo "bookimpt: $recipes generated recipes (1x), median of $bench_runs runs, work folder $work"

bench_header
for factor in 1 2 4 8; do
  # Each size in a folder of its own; RECIPE.TXT is written beside the pair.
  folder="$work/collection-${factor}x"
  mkdir -p "$folder"
  (cd "$folder" && awk -v recipes=$((recipes * factor)) -f "$root/bookimpt/bench/make_collection.awk")
  bench_inputs=("$folder/LIST.ECB" "$folder/RECIPE.ECB")
  cd "$folder"
  bench_row "${factor}x" "$program"
  rm -f "$folder/RECIPE.TXT"
  cd "$work"
done
