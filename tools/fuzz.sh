#!/usr/bin/env bash
# Builds the fuzz targets for libFuzzer with clang (preset fuzz) and runs
# them one after the other.
#
#   tools/fuzz.sh SECONDS [TARGET...]
#
# SECONDS > 0: each target fuzzes that long from its seed corpus; the new
# inputs it finds are kept in build/fuzz/corpus/TARGET and used again next
# time. SECONDS = 0: the regression run (tools/test-all.sh does it): each
# target runs once on every seed input, and nothing else. A crash, a hang or
# a sanitizer report leaves its input in build/fuzz/findings/ and makes the
# script fail. FUZZ_SEED=N fixes libFuzzer's random seed, so that a bounded
# run (CI fuzzes each target 60 s) explores the same inputs every time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(chefimpt_fuzz mastimpt_fuzz bookimpt_fuzz ingredient_columns_fuzz)

# The seed folders of each target: its own small files, and the bundled
# samples where they are one input each.
seeds() {
  case "$1" in
    chefimpt_fuzz) echo "chefimpt/fuzz_seeds samples/compu-chef" ;;
    mastimpt_fuzz) echo "mastimpt/fuzz_seeds samples/meal-master" ;;
    bookimpt_fuzz) echo "bookimpt/fuzz_seeds" ;;
    ingredient_columns_fuzz) echo "recipelib/fuzz_seeds" ;;
    *) echo "unknown fuzz target: $1" >&2; exit 2 ;;
  esac
}

binary() {
  case "$1" in
    ingredient_columns_fuzz) echo "build/fuzz/recipelib/$1" ;;
    *) echo "build/fuzz/${1%_fuzz}/$1" ;;
  esac
}

tools/install-deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null
mkdir -p build/fuzz/findings

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
for target in "${targets[@]}"; do
  program=$(binary "$target")
  # Absolute names: the targets work in a scratch folder of their own.
  folders=()
  for folder in $(seeds "$target"); do folders+=("$root/$folder"); done
  if [ "$seconds" -eq 0 ]; then
    inputs=()
    for folder in "${folders[@]}"; do
      while IFS= read -r -d '' file; do inputs+=("$file"); done \
        < <(find "$folder" -maxdepth 1 -type f -print0 | sort -z)
    done
    echo "=== $target: ${#inputs[@]} seed inputs"
    log="build/fuzz/findings/$target.log"
    if ! "$program" -timeout=10 -artifact_prefix="$root/build/fuzz/findings/$target-" \
           "${inputs[@]}" >"$log" 2>&1; then
      cat "$log"
      echo "$target failed on its seeds" >&2
      exit 1
    fi
  else
    corpus="$root/build/fuzz/corpus/$target"
    mkdir -p "$corpus"
    echo "=== $target: fuzzing for $seconds s"
    seed_option=()
    [ -z "${FUZZ_SEED:-}" ] || seed_option=(-seed="$FUZZ_SEED")
    "$program" "${seed_option[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/build/fuzz/findings/$target-" "$corpus" "${folders[@]}"
  fi
done
echo "fuzz targets: all passed"
