#!/usr/bin/env bash
# Speed and memory of mastimpt on the real Meal-Master corpus: the exports
# of the corpus folder (every file in it, at any depth, that holds a
# Meal-Master header line) concatenated into one archive (1x), and that
# archive repeated 2, 4 and 8 times. Each is converted with the answer "Y"
# and the console thrown away, in a memory-backed folder, and reported with
# its median wall-clock time, MB/s, the ratio to the floor program (the
# least the conversion has to move: the input read twice in 128 KiB
# windows, what the conversion writes written in 1 MiB blocks), to
# `cat F F > out` (the input read twice, twice its size written) and to
# `wc -l F` (one read), all measured in the same run, on two cores and on
# one, and the peak memory. The times per MB of the four sizes show whether
# the conversion stays linear.
#
#   mastimpt/bench/run_bench.sh [corpus folder] [runs per size]
#
# BENCH_DIR: where the work folder goes (default /dev/shm, else /tmp); it is
#   removed at the end.
# BENCH_BUILD: a build tree to measure (holding mastimpt/mastimpt) instead of
#   the release copy the script builds in build/mastimpt-bench (which
#   always holds the floor program, tools/io_floor.cc).
# BENCH_CPUS: the two processors of the two-core rows ("3,5"); the one-core
#   rows run on the first. By default the last two processors the script
#   may use. BENCH_CPU alone names the one-core processor. The converters
#   hand their finished output to the system on a second thread, which a
#   second core runs beside the conversion.
# BENCH_CALLGRIND=1: also the instructions per input byte of the 1x run,
#   counted by callgrind (repeatable on a busy machine; takes a minute).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source "$root/tools/bench-lib.sh"
corpus=${1:-"$root/../shared/corpus/mealmaster"}
bench_runs=${2:-5}

if [ ! -d "$corpus" ]; then
  echo "no corpus at $corpus" >&2
  exit 1
fi
bench_prepare "$root" mastimpt

# The exports in a fixed order; the larger archives repeat the first one.
mapfile -d '' -t files < <(find "$corpus" -type f ! -name '*.md' -print0 |
                           xargs -0 grep -l -a -Z -F 'Meal-Master (tm)' | sort -z)
cat "${files[@]}" >"$work/archive-1x.mmf"
bench_double_up "$work/archive" .mmf
echo "mastimpt: ${#files[@]} corpus exports, median of $bench_runs runs, work folder $work"

bench_single_file_rows "$work/archive" .mmf
