#!/usr/bin/env bash
# Builds everything and runs every test twice: once in the everyday debug
# build, once built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Then builds the fuzz targets for libFuzzer and runs each once over its
# seed corpus.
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

echo "=== fuzz targets over their seeds"
tools/fuzz.sh 0
