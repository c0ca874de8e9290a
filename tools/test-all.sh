#!/usr/bin/env bash
# Builds everything and runs every test: once in the everyday debug build,
# once built with AddressSanitizer and UndefinedBehaviorSanitizer, the
# tests of the output files and of mastimpt once with ThreadSanitizer, and
# once in the Windows build (cross-built with mingw-w64, run under Wine). Then
# builds the fuzz targets for libFuzzer and runs each once over its seed
# corpus.
#
# Every stage runs, whatever the stages before it gave. The last line adds
# up the test cases of every stage, the Windows build's cases counted one by
# one inside its test programs: "N passed, M failed, K skipped", followed by
# the stages that failed, if any. The exit status is 1 when a stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
export CTEST_PARALLEL_LEVEL=$jobs

# The JUnit files of the ctest runs, which the summary counts.
results=$root/build/test-results
rm -rf "$results"
mkdir -p "$results"
failed_stages=()
counts=()  # stage name and its JUnit file, the Windows one marked

# Runs one stage (a command and its arguments) and notes its failure.
stage() {  # name command...
  local name=$1
  shift
  "$@" || failed_stages+=("$name")
}

build_and_test() {  # preset
  echo "=== $1 build and tests"
  cmake --preset "$1" >/dev/null &&
    cmake --build --preset "$1" &&
    ctest --preset "$1" -j "$jobs" --output-junit "$results/$1.xml"
}
for preset in dev asan; do
  stage "$preset" build_and_test "$preset"
  counts+=("$preset $results/$preset.xml")
done

# The output files hand their records to the system on a thread of their
# own: the text-file tests and every mastimpt test again under
# ThreadSanitizer.
tsan_tests() {
  echo "=== tsan build and the tests of the hand-over thread"
  cmake --preset tsan >/dev/null && cmake --build --preset tsan || return 1
  local status=0
  ctest --test-dir build/tsan/recipelib --output-on-failure -j "$jobs" \
    --output-junit "$results/tsan-recipelib.xml" \
    -R '^(WriteLine|MarkRecordEnd|Close|CloseOutputFilesAtExit|DropUnfinishedLines|CreateForWriting|OpenForWriting|EmptyForWriting|CutOutputFilesNow)\.' ||
    status=1
  ctest --test-dir build/tsan/mastimpt --output-on-failure -j "$jobs" \
    --output-junit "$results/tsan-mastimpt.xml" || status=1
  return $status
}
stage tsan tsan_tests
counts+=("tsan-recipelib $results/tsan-recipelib.xml" "tsan-mastimpt $results/tsan-mastimpt.xml")

# The Windows programs, cross-built, and their tests under Wine; the script
# leaves its JUnit file in build/windows.
rm -f build/windows/test-results.xml
stage windows tools/test-windows.sh
counts+=("windows build/windows/test-results.xml gtest")

fuzz_seeds() {
  echo "=== fuzz targets over their seeds"
  tools/fuzz.sh 0
}
stage fuzz fuzz_seeds

echo "=== summary"
passed=0 failed=0 skipped=0
for entry in "${counts[@]}"; do
  read -r name file kind <<<"$entry"
  if [ ! -f "$file" ]; then
    printf '%-15s no test results\n' "$name"
    continue
  fi
  if [ "$kind" = gtest ]; then
    read -r p f s < <(tools/count-test-cases.sh --gtest-programs "$file")
  else
    read -r p f s < <(tools/count-test-cases.sh "$file")
  fi
  printf '%-15s %5d passed, %d failed, %d skipped\n' "$name" "$p" "$f" "$s"
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
done
line="$passed passed, $failed failed, $skipped skipped"
if [ ${#failed_stages[@]} -gt 0 ]; then
  echo "$line; stages failed: ${failed_stages[*]}"
  exit 1
fi
echo "$line"
