# Shared pieces of the converter benchmark scripts (sourced, not run): a
# release build of the three programs, a memory-backed work folder, median
# wall-clock times, peak memory and callgrind instruction counts.
#
# Times are wall-clock medians; the machine may be busy with other work, so
# the instruction counts (callgrind, the same from run to run) are the
# figure to compare between two builds.

# Installs a Debian package when the command it brings is missing.
bench_need() {  # command package
  command -v "$1" >/dev/null 2>&1 && return 0
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$2" >/dev/null
}

# Builds the three programs in a release tree of their own, so a benchmark
# never disturbs the everyday builds. Sets bench_bin_dir to the build tree.
# The build runs under nice with $BENCH_JOBS jobs (default 2), the machine
# being shared.
bench_build() {  # source root, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DMEALWRIGHT_TESTS=OFF >/dev/null
  nice cmake --build "$2" -j "${BENCH_JOBS:-2}" --target mastimpt chefimpt bookimpt >/dev/null
  bench_bin_dir=$2
}

# A fresh work folder in memory (/dev/shm) when there is one, so that
# neither the inputs nor RECIPE.TXT wait for a disk; $BENCH_DIR overrides.
bench_work_folder() {
  local base=${BENCH_DIR:-}
  if [ -z "$base" ]; then
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=/tmp; fi
  fi
  mktemp -d "$base/mealwright-bench-XXXXXX"
}

# The prefix of every timed command: with BENCH_CPU set (a processor
# number), the command runs on that one processor only, threads and all, as
# on a machine of one core.
bench_pin=()
if [ -n "${BENCH_CPU:-}" ]; then bench_pin=(taskset -c "$BENCH_CPU"); fi

# Runs a command with the answer "Y" on its standard input and its output
# thrown away; appends its wall-clock time, in seconds, to bench_times.
bench_times=()
bench_time_once() {  # command...
  local start end
  start=$EPOCHREALTIME
  "${bench_pin[@]}" "$@" <"$bench_answer" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  bench_times+=("$(echo "$end - $start" | bc -l)")
}

# `cat F F > out`, timed like bench_time_once, written where RECIPE.TXT is.
bench_cat_twice() {
  local start end
  start=$EPOCHREALTIME
  "${bench_pin[@]}" cat "${bench_inputs[@]}" "${bench_inputs[@]}" >"$bench_scratch/cat-out"
  end=$EPOCHREALTIME
  bench_times+=("$(echo "$end - $start" | bc -l)")
}

# The median of the numbers given.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) m = v[(NR + 1) / 2]; else m = (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4f", m }'
}

# The largest resident size of a command, in KB.
bench_peak_kb() {  # command...
  /usr/bin/time -f '%M' -o "$bench_scratch/peak" "$@" <"$bench_answer" >/dev/null 2>&1 || true
  tail -n 1 "$bench_scratch/peak"
}

# The instructions a command executes (callgrind), the whole program.
bench_instructions() {  # command...
  valgrind --tool=callgrind --callgrind-out-file="$bench_scratch/callgrind.out" "$@" \
    <"$bench_answer" >/dev/null 2>"$bench_scratch/callgrind.err" || true
  awk '/^(summary|totals):/ { print $2; exit }' "$bench_scratch/callgrind.out"
}

bench_divide() {  # a b [decimals]
  printf "%.${3:-2}f" "$(echo "$1 / $2" | bc -l)"
}

# Sets up the work folder for bench_row: the current folder becomes it (the
# converters write RECIPE.TXT there), and it holds the answer "Y".
bench_enter() {  # work folder
  cd "$1"
  bench_scratch=$1/scratch
  mkdir -p "$bench_scratch"
  bench_answer=$bench_scratch/answer
  printf 'Y' >"$bench_answer"
}

# One table row for one input, timed $bench_runs times, interleaved run by
# run so that a busy moment of the machine falls on all three alike: the
# converter, `cat F F > out` (the least the converter has to move: its
# input read twice and twice its size written) and `wc -l F` (one read).
# F is the input files in bench_inputs, in order. With BENCH_CALLGRIND=1
# the row of size BENCH_CALLGRIND_SIZE (default 1x) also gets the
# converter's instructions per input byte.
#   size MB seconds MB/s cat-s x-cat wc-s x-wc peak-KB Ir/byte
bench_row() {  # label converter command...
  local label=$1
  shift
  local bytes=0 f
  for f in "${bench_inputs[@]}"; do bytes=$((bytes + $(stat -c %s "$f"))); done
  cat "${bench_inputs[@]}" >/dev/null  # into the page cache, for every command alike
  local prog=() catt=() wct=()
  for _ in $(seq "$bench_runs"); do
    bench_times=()
    bench_cat_twice
    bench_time_once wc -l "${bench_inputs[@]}"
    bench_time_once "$@"
    catt+=("${bench_times[0]}")
    wct+=("${bench_times[1]}")
    prog+=("${bench_times[2]}")
  done
  rm -f "$bench_scratch/cat-out"
  local p c w mb peak ir_per_byte="-"
  p=$(bench_median "${prog[@]}")
  c=$(bench_median "${catt[@]}")
  w=$(bench_median "${wct[@]}")
  mb=$(bench_divide "$bytes" 1000000 1)
  peak=$(bench_peak_kb "$@")
  if [ "${BENCH_CALLGRIND:-0}" = 1 ] && [ "$label" = "${BENCH_CALLGRIND_SIZE:-1x}" ]; then
    ir_per_byte=$(bench_divide "$(bench_instructions "$@")" "$bytes" 2)
  fi
  printf '%-6s %8s %8s %8s %8s %7s %8s %7s %9s %8s\n' "$label" "$mb" "$p" \
    "$(bench_divide "$mb" "$p" 1)" "$c" "$(bench_divide "$p" "$c" 2)" "$w" \
    "$(bench_divide "$p" "$w" 1)" "$peak" "$ir_per_byte"
}

bench_header() {
  printf '%-6s %8s %8s %8s %8s %7s %8s %7s %9s %8s\n' size MB seconds MB/s "cat s" "x cat" \
    "wc s" "x wc" "peak KB" "Ir/byte"
}

# What every converter benchmark does before it measures: the tools it needs,
# the program to measure (from $BENCH_BUILD, or a release copy built in
# build/mastimpt-bench), and a fresh work folder, removed at the end, to stand
# in. Sets `program` and `work`.
bench_prepare() {  # source root, program name
  bench_need /usr/bin/time time
  bench_need bc bc
  if [ -n "${BENCH_CPU:-}" ]; then bench_need taskset util-linux; fi
  if [ "${BENCH_CALLGRIND:-0}" = 1 ]; then bench_need valgrind valgrind; fi
  local build
  if [ -n "${BENCH_BUILD:-}" ]; then
    build=$(cd "$BENCH_BUILD" && pwd)
  else
    bench_build "$1" "$1/build/mastimpt-bench"
    build=$bench_bin_dir
  fi
  program="$build/$2/$2"
  work=$(bench_work_folder)
  trap 'rm -rf "$work"' EXIT
  bench_enter "$work"
}

# Makes the 2x, 4x and 8x inputs from the 1x one, each the one before it
# twice: PREFIX-1x.EXT gives PREFIX-2x.EXT and so on.
bench_double_up() {  # prefix extension
  cat "$1-1x$2" "$1-1x$2" >"$1-2x$2"
  cat "$1-2x$2" "$1-2x$2" >"$1-4x$2"
  cat "$1-4x$2" "$1-4x$2" >"$1-8x$2"
}

# The table of a converter that takes one input file: PREFIX-1x.EXT to
# PREFIX-8x.EXT, each converted in the work folder.
bench_single_file_rows() {  # prefix extension
  local size input
  bench_header
  for size in 1x 2x 4x 8x; do
    input="$1-$size$2"
    bench_inputs=("$input")
    bench_row "$size" "$program" "$input"
    rm -f "$work/RECIPE.TXT"
  done
}
