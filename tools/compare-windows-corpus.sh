#!/usr/bin/env bash
# Converts every export of the Meal-Master corpus (../shared/corpus/mealmaster
# beside the clone, or the folder given) with the POSIX mastimpt and with the
# Windows mastimpt.exe under Wine, each in a scratch folder with the same
# file name and the answer "Y" from a file, and compares RECIPE.TXT, the
# console output (redirected) and the exit code byte for byte. Prints one
# line per difference, the totals and the times of the runs; exits 1 when
# anything differs. Needs tools/test-windows.sh to have set up Wine once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
corpus=${1:-$root/../shared/corpus/mealmaster}
[ -d "$corpus" ] || { echo "no corpus at $corpus"; exit 1; }

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/corpus-posix -DCMAKE_BUILD_TYPE=Release -DMEALWRIGHT_TESTS=OFF >/dev/null
cmake --build build/corpus-posix -j "$jobs" --target mastimpt >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target mastimpt >/dev/null
posix=$root/build/corpus-posix/mastimpt/mastimpt
windows=$root/build/windows/mastimpt/mastimpt.exe

source tools/wine-env.sh

scratch=$root/build/corpus-compare
rm -rf "$scratch"
mkdir -p "$scratch"
printf 'Y' >"$scratch/answer"
list=$scratch/files
(cd "$corpus" && find . -type f ! -name SOURCES.md | sed 's|^\./||' | sort) >"$list"

# Each file in folders of its own, so that both programs see the same name.
n=0
while IFS= read -r file; do
  n=$((n + 1))
  for side in posix windows; do
    mkdir -p "$scratch/$side/$n"
    cp "$corpus/$file" "$scratch/$side/$n/$(basename "$file")"
  done
done <"$list"

posix_start=$(date +%s.%N)
n=0
while IFS= read -r file; do
  n=$((n + 1))
  (cd "$scratch/posix/$n" && set +e; "$posix" "$(basename "$file")" <"$scratch/answer" >console.txt
   echo $? >exit.txt)
done <"$list"

posix_end=$(date +%s.%N)

# The Wine server stays up between the runs, so the time is the programs'.
"$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
start=$(date +%s.%N)
n=0
while IFS= read -r file; do
  n=$((n + 1))
  (cd "$scratch/windows/$n" && set +e; "$wine" "$windows" "$(basename "$file")" \
     <"$scratch/answer" >console.txt; echo $? >exit.txt)
done <"$list"
end=$(date +%s.%N)

differ=0
n=0
bytes=0
while IFS= read -r file; do
  n=$((n + 1))
  bytes=$((bytes + $(stat -c %s "$corpus/$file")))
  for part in RECIPE.TXT console.txt exit.txt; do
    if ! cmp -s "$scratch/posix/$n/$part" "$scratch/windows/$n/$part"; then
      echo "differs: $file $part"
      differ=$((differ + 1))
    fi
  done
done <"$list"

echo "files: $n ($((bytes / 1024)) KiB); differences: $differ"
echo "RECIPE.TXT written: $(cat "$scratch"/windows/*/RECIPE.TXT | wc -c) bytes"
awk -v s="$start" -v e="$end" -v ps="$posix_start" -v pe="$posix_end" \
  'BEGIN { printf "Wine runs: %.1f s (POSIX runs: %.1f s)\n", e - s, pe - ps }'
[ "$differ" -eq 0 ]
