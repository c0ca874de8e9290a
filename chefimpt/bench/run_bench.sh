#!/usr/bin/env bash
# Speed and memory of chefimpt on a generated Compu-Chef export (the recipe
# of chefimpt_bench.cc, 100 000 recipes, about 80 MB: 1x) and on that export
# repeated 2, 4 and 8 times, in a memory-backed folder: median wall-clock
# time, MB/s, the ratio to the floor program, to `cat F F > out` and to
# `wc -l F` measured in the same run, on two cores and on one, and the peak
# memory.
#
#   chefimpt/bench/run_bench.sh [recipes] [runs per size]
#
# BENCH_DIR, BENCH_BUILD, BENCH_CPUS, BENCH_CPU and BENCH_CALLGRIND=1 as for
# mastimpt/bench/run_bench.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source "$root/tools/bench-lib.sh"
recipes=${1:-100000}
bench_runs=${2:-5}

bench_prepare "$root" chefimpt

awk -v recipes="$recipes" -f "$root/chefimpt/bench/make_export.awk" >"$work/export-1x.txt"
bench_double_up "$work/export" .txt
echo "chefimpt: $recipes generated recipes (1x), median of $bench_runs runs, work folder $work"

bench_single_file_rows "$work/export" .txt
