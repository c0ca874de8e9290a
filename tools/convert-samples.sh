#!/usr/bin/env bash
# Builds the three programs, installs them into build/sample/install/bin and
# converts each bundled sample collection in a scratch folder under
# sample-run/, answering "Y". Each folder keeps its RECIPE.TXT to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh release
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/sample -DCMAKE_BUILD_TYPE=Release -DMEALWRIGHT_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX="$root/build/sample/install" >/dev/null
cmake --build build/sample -j "$jobs" >/dev/null
cmake --install build/sample >/dev/null
bin="$root/build/sample/install/bin"

run() {  # name of the scratch folder, program, arguments...
  local folder="$root/sample-run/$1"
  shift
  echo "=== $(basename "$1") $*" | sed "s|$root/||g"
  (cd "$folder" && printf 'Y' | "$@")
  echo "--- $folder/RECIPE.TXT (shown in UTF-8; the file itself is code page 437 with CR LF)" |
    sed "s|$root/||"
  tr -d '\r' <"$folder/RECIPE.TXT" | { iconv -f CP437 -t UTF-8 2>/dev/null || cat; }
  echo
}

rm -rf sample-run
mkdir -p sample-run/ednas-cook-book
cp samples/ednas-cook-book/* sample-run/ednas-cook-book/
run ednas-cook-book "$bin/bookimpt"

for pair in "compu-chef chefimpt" "meal-master mastimpt"; do
  set -- $pair
  [ -x "$bin/$2" ] || continue
  sample=$(find "samples/$1" -maxdepth 1 -type f 2>/dev/null | sort | head -n 1)
  [ -n "$sample" ] || continue
  mkdir -p "sample-run/$1"
  cp "$sample" "sample-run/$1/"
  run "$1" "$bin/$2" "$(basename "$sample")"
done
