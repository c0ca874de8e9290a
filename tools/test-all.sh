#!/usr/bin/env bash
# Builds everything and runs every test: once in the everyday debug build,
# once built with AddressSanitizer and UndefinedBehaviorSanitizer, the
# tests of the output files and of mastimpt once with ThreadSanitizer, and
# once in the Windows build (cross-built with mingw-w64, run under Wine). Then
# builds the fuzz targets for libFuzzer and runs each once over its seed
# corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
export CTEST_PARALLEL_LEVEL=$jobs

for preset in dev asan; do
  echo "=== $preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$jobs"
done

# The output files hand their records to the system on a thread of their
# own: the text-file tests and every mastimpt test again under
# ThreadSanitizer.
echo "=== tsan build and the tests of the hand-over thread"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --test-dir build/tsan/recipelib --output-on-failure -j "$jobs" \
  -R '^(WriteLine|MarkRecordEnd|Close|CloseOutputFilesAtExit|DropUnfinishedLines|CreateForWriting|OpenForWriting)\.'
ctest --test-dir build/tsan/mastimpt --output-on-failure -j "$jobs"

# The Windows programs, cross-built, and their tests under Wine.
tools/test-windows.sh

echo "=== fuzz targets over their seeds"
tools/fuzz.sh 0
