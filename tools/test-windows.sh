#!/usr/bin/env bash
# Cross-builds the three programs and their tests for Windows with mingw-w64
# (preset windows, statically linked), runs the tests under Wine and makes
# the ZIP of the programs and their documents
# (build/windows/mealwright-VERSION-win64.zip).
# Installs the Debian packages it needs when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh windows

jobs=$(nproc 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# A Wine of its own under build/, set up without a window or a question: no
# display, and no offer to download Mono or Gecko.
source tools/wine-env.sh
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "=== setting up Wine in build/windows/wine-prefix"
  mkdir -p "$WINEPREFIX"
  env -u DISPLAY -u WAYLAND_DISPLAY "$wine" wineboot --init </dev/null >/dev/null 2>&1
fi

echo "=== windows build and tests (mingw-w64, run under Wine)"
cmake --preset windows >/dev/null
cmake --build --preset windows
# Each test program is one CTest test here: its whole output is kept in
# build/windows/test-results.xml, where tools/test-all.sh counts its cases.
ctest --preset windows -j "$jobs" --output-junit "$root/build/windows/test-results.xml" \
  --test-output-size-passed 4000000 --test-output-size-failed 4000000
cmake --build --preset windows --target package >/dev/null
echo "made build/windows/$(cd build/windows && ls mealwright-*-win64.zip)"
