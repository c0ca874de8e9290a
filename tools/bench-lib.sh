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

# Builds the three programs and the floor program (tools/io_floor.cc) in a
# release tree of their own, so a benchmark never disturbs the everyday
# builds; with no program named, the floor program alone. Sets
# bench_bin_dir to the build tree. The build runs under nice with
# $BENCH_JOBS jobs (default 2), the machine being shared.
bench_build() {  # source root, build folder, programs...
  local root=$1 tree=$2
  shift 2
  cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DMEALWRIGHT_TESTS=OFF >/dev/null
  nice cmake --build "$tree" -j "${BENCH_JOBS:-2}" --target "$@" io_floor >/dev/null
  bench_bin_dir=$tree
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

# The processors of the timed commands. Every command is timed twice in
# each run: on two processors, as on a machine of two cores (the converters
# hand their finished output to the system on a second thread, which the
# second core runs beside the conversion), and on the first of them alone,
# as on a machine of one core. BENCH_CPUS names the two ("3,5"); BENCH_CPU
# alone names the one-core processor, the next processor this shell may
# use being the second; by default the last two it may use.
bench_allowed_cpus() {
  taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' |
    awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; ++c) print c }'
}
bench_choose_cpus() {
  local allowed
  mapfile -t allowed < <(bench_allowed_cpus)
  if [ -n "${BENCH_CPUS:-}" ]; then
    bench_cpu_pair=$BENCH_CPUS
  elif [ -n "${BENCH_CPU:-}" ]; then
    local c second=""
    for c in "${allowed[@]}"; do
      if [ "$c" -gt "$BENCH_CPU" ]; then second=$c; break; fi
    done
    [ -n "$second" ] || second=${allowed[0]}
    bench_cpu_pair="$BENCH_CPU,$second"
  elif [ "${#allowed[@]}" -ge 2 ]; then
    bench_cpu_pair="${allowed[-2]},${allowed[-1]}"
  else
    bench_cpu_pair="${allowed[0]},${allowed[0]}"
  fi
  bench_cpu_one=${bench_cpu_pair%%,*}
}

# Runs a command on the processors of $bench_cores (2 or 1) with the
# answer "Y" on its standard input and its output thrown away; appends its
# wall-clock time, in seconds, to bench_times.
bench_times=()
bench_cores=2
bench_time_once() {  # command...
  bench_time_into /dev/null "$@"
}

# The same with the standard output into a file.
bench_time_into() {  # file command...
  local out=$1 start end cpus=$bench_cpu_pair
  shift
  [ "$bench_cores" = 1 ] && cpus=$bench_cpu_one
  start=$EPOCHREALTIME
  taskset -c "$cpus" "$@" <"$bench_answer" >"$out" 2>/dev/null || true
  end=$EPOCHREALTIME
  bench_times+=("$(echo "$end - $start" | bc -l)")
}

# `cat F F > out`, timed like bench_time_once, written where RECIPE.TXT is.
bench_cat_twice() {
  bench_time_into "$bench_scratch/cat-out" cat "${bench_inputs[@]}" "${bench_inputs[@]}"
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

# The rows of one input, timed $bench_runs times, interleaved run by run
# so that a busy moment of the machine falls on all of them alike: the
# converter; the floor program (F read $bench_passes times in 128 KiB
# windows and as many bytes written as the converter writes to RECIPE.TXT,
# in 1 MiB blocks: only the system's share of the conversion);
# `cat F F > out` (its input read twice and twice its size written) and
# `wc -l F` (one read). F is the input files in bench_inputs, in order. Each
# on two cores and on one (see bench_choose_cpus): two rows. With
# BENCH_CALLGRIND=1 the rows of size BENCH_CALLGRIND_SIZE (default 1x) also
# get the converter's instructions per input byte.
#   size cores MB seconds MB/s floor-s x-floor cat-s x-cat wc-s x-wc peak-KB Ir/byte
bench_passes=2
bench_row() {  # label converter command...
  local label=$1
  shift
  local bytes=0 f
  for f in "${bench_inputs[@]}"; do bytes=$((bytes + $(stat -c %s "$f"))); done
  cat "${bench_inputs[@]}" >/dev/null  # into the page cache, for every command alike
  # One run first, to learn what the converter writes.
  "$@" <"$bench_answer" >/dev/null 2>&1 || true
  local written
  written=$(stat -c %s RECIPE.TXT 2>/dev/null || echo 0)
  local floor=("$bench_floor" "$bench_passes" "$written" "$bench_scratch/floor-out" "${bench_inputs[@]}")
  local -A times
  local cores run
  for run in $(seq "$bench_runs"); do
    for cores in 2 1; do
      bench_cores=$cores
      bench_times=()
      bench_time_once "${floor[@]}"
      bench_cat_twice
      bench_time_once wc -l "${bench_inputs[@]}"
      bench_time_once "$@"
      times[floor$cores]+=" ${bench_times[0]}"
      times[cat$cores]+=" ${bench_times[1]}"
      times[wc$cores]+=" ${bench_times[2]}"
      times[prog$cores]+=" ${bench_times[3]}"
    done
  done
  rm -f "$bench_scratch/cat-out" "$bench_scratch/floor-out"
  local mb peak ir_per_byte="-"
  mb=$(bench_divide "$bytes" 1000000 1)
  peak=$(bench_peak_kb "$@")
  if [ "${BENCH_CALLGRIND:-0}" = 1 ] && [ "$label" = "${BENCH_CALLGRIND_SIZE:-1x}" ]; then
    ir_per_byte=$(bench_divide "$(bench_instructions "$@")" "$bytes" 2)
  fi
  local p l c w
  for cores in 2 1; do
    # shellcheck disable=SC2086  # the lists of times are meant to split
    p=$(bench_median ${times[prog$cores]})
    # shellcheck disable=SC2086
    l=$(bench_median ${times[floor$cores]})
    # shellcheck disable=SC2086
    c=$(bench_median ${times[cat$cores]})
    # shellcheck disable=SC2086
    w=$(bench_median ${times[wc$cores]})
    printf '%-5s %5s %7s %8s %7s %8s %7s %8s %6s %8s %6s %8s %8s\n' "$label" "$cores" "$mb" "$p" \
      "$(bench_divide "$mb" "$p" 1)" "$l" "$(bench_divide "$p" "$l" 2)" "$c" \
      "$(bench_divide "$p" "$c" 2)" "$w" "$(bench_divide "$p" "$w" 1)" "$peak" "$ir_per_byte"
  done
}

bench_header() {
  echo "cores: two are processors $bench_cpu_pair, one is processor $bench_cpu_one"
  printf '%-5s %5s %7s %8s %7s %8s %7s %8s %6s %8s %6s %8s %8s\n' size cores MB seconds MB/s \
    "floor s" "x floor" "cat s" "x cat" "wc s" "x wc" "peak KB" "Ir/byte"
}

# What every converter benchmark does before it measures: the tools it needs,
# the program to measure (from $BENCH_BUILD, or a release copy built in
# build/mastimpt-bench), and a fresh work folder, removed at the end, to stand
# in. Sets `program` and `work`.
bench_prepare() {  # source root, program name
  bench_need /usr/bin/time time
  bench_need bc bc
  bench_need taskset util-linux
  if [ "${BENCH_CALLGRIND:-0}" = 1 ]; then bench_need valgrind valgrind; fi
  bench_choose_cpus
  local build
  if [ -n "${BENCH_BUILD:-}" ]; then
    bench_build "$1" "$1/build/mastimpt-bench"
    build=$(cd "$BENCH_BUILD" && pwd)
  else
    bench_build "$1" "$1/build/mastimpt-bench" mastimpt chefimpt bookimpt
    build=$bench_bin_dir
  fi
  program="$build/$2/$2"
  bench_floor="$bench_bin_dir/io_floor"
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
