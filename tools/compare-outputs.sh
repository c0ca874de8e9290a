#!/usr/bin/env bash
# Runs two builds of mastimpt, chefimpt and bookimpt on the same inputs and
# compares, byte for byte, what each run leaves: RECIPE.TXT, the console
# output (standard output and error, not a terminal) and the exit code. The
# inputs are every file of the Meal-Master corpus on its own and all its
# exports concatenated, the bundled samples, the generated benchmark inputs
# and generated inputs that reach the corners of each converter (see
# tools/compare-inputs/), in several line-end forms, cut short, and with the
# answer "N". For a change that must not change any output.
#
#   tools/compare-outputs.sh OLD NEW [corpus folder]
#
# OLD and NEW are build trees (holding mastimpt/mastimpt, chefimpt/chefimpt
# and bookimpt/bookimpt) or folders holding the three programs. Prints one
# line per differing case and a summary; exits 1 when any case differs.
# BENCH_DIR: where the work folder goes (default /dev/shm, else /tmp).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: tools/compare-outputs.sh OLD NEW [corpus folder]" >&2
  exit 2
fi
old_dir=$(cd "$1" && pwd)
new_dir=$(cd "$2" && pwd)
corpus_given=${3:+$(cd "$3" && pwd)}
cd "$(dirname "$0")/.."
root=$(pwd)
source "$root/tools/bench-lib.sh"

corpus=${corpus_given:-"$root/../shared/corpus/mealmaster"}

program_in() {  # build tree or folder, program name
  local dir
  dir=$(cd "$1" && pwd)
  if [ -x "$dir/$2/$2" ]; then echo "$dir/$2/$2"; else echo "$dir/$2"; fi
}
for name in mastimpt chefimpt bookimpt; do
  for side in "$old_dir" "$new_dir"; do
    if [ ! -x "$(program_in "$side" "$name")" ]; then
      echo "no $name in $side" >&2
      exit 2
    fi
  done
done

work=$(bench_work_folder)
trap 'rm -rf "$work"' EXIT
inputs="$work/inputs"
mkdir -p "$inputs"
export LC_ALL=C

# --- the inputs
gen="$root/tools/compare-inputs"
awk -v recipes=3000 -v seed=7 -f "$gen/meal_master.awk" >"$inputs/odd.mmf"
tr -d '\r' <"$inputs/odd.mmf" >"$inputs/odd-lf.mmf"
tr '\n' '\r' <"$inputs/odd-lf.mmf" >"$inputs/odd-cr.mmf"
{ head -c 3000000 "$inputs/odd.mmf"; printf '\032'; tail -c 1000000 "$inputs/odd.mmf"; } >"$inputs/odd-ctrlz.mmf"
head -c 5000000 "$inputs/odd.mmf" >"$inputs/odd-cut.mmf"
# Header lines too close together, and a last header among the last lines.
{ for i in $(seq 9); do printf 'line %s\r\n' "$i"; done
  printf 'MMMMM----- Recipe via Meal-Master (tm) v8.05\r\n\r\n'
  printf 'MMMMM----- Recipe via Meal-Master (tm) v8.05\r\n'
  for i in $(seq 10); do printf 'line %s\r\n' "$i"; done; } >"$inputs/close-headers.mmf"
{ head -c 200000 "$inputs/odd.mmf"
  printf '\r\nMMMMM----- Recipe via Meal-Master (tm) v8.05\r\n\r\nTitle: x\r\n\r\n'; } >"$inputs/late-header.mmf"
if [ -d "$corpus" ]; then
  mapfile -d '' -t corpus_files < <(find "$corpus" -type f ! -name '*.md' -print0 | sort -z)
  mapfile -d '' -t exports < <(printf '%s\0' "${corpus_files[@]}" |
                               xargs -0 grep -l -a -Z -F 'Meal-Master (tm)' | sort -z)
  cat "${exports[@]}" >"$inputs/corpus.mmf"
else
  echo "no corpus at $corpus: only generated inputs" >&2
  corpus_files=()
fi

awk -v recipes=3000 -v seed=7 -f "$gen/compu_chef.awk" >"$inputs/odd-chef.txt"
tr -d '\r' <"$inputs/odd-chef.txt" >"$inputs/odd-chef-lf.txt"
head -c 1500000 "$inputs/odd-chef.txt" >"$inputs/odd-chef-cut.txt"
awk -f "$root/chefimpt/bench/make_export.awk" >"$inputs/chef-bench.txt"

book_sets=()
make_book() {  # name, then the commands that fill the folder
  local name=$1
  shift
  mkdir -p "$inputs/book-$name"
  (cd "$inputs/book-$name" && "$@")
  book_sets+=("$name")
}
make_book sample cp "$root/samples/ednas-cook-book/LIST.ECB" "$root/samples/ednas-cook-book/RECIPE.ECB" .
make_book bench awk -f "$root/bookimpt/bench/make_collection.awk"
make_book odd awk -v recipes=3000 -v seed=7 -f "$gen/ednas_cook_book.awk"
make_book odd-lf sh -c 'tr -d "\r" <../book-odd/LIST.ECB >LIST.ECB; tr -d "\r" <../book-odd/RECIPE.ECB >RECIPE.ECB'
make_book mismatch sh -c 'cp ../book-odd/LIST.ECB .; grep -v -a "^water rice 5" ../book-odd/RECIPE.ECB >RECIPE.ECB || true'
make_book lower sh -c 'cp ../book-sample/LIST.ECB list.ecb; cp ../book-sample/RECIPE.ECB recipe.ecb'

# --- the cases: name, answer, folder of inputs to copy (or -), program, arguments
cases=()
add() { cases+=("$(printf '%s\t' "$@")"); }
for f in "${corpus_files[@]}"; do
  add "mastimpt corpus ${f#"$corpus"/}" Y - mastimpt "$f"
done
[ -f "$inputs/corpus.mmf" ] && add "mastimpt corpus exports concatenated" Y - mastimpt "$inputs/corpus.mmf"
for f in odd odd-lf odd-cr odd-ctrlz odd-cut close-headers late-header; do
  add "mastimpt $f.mmf" Y - mastimpt "$inputs/$f.mmf"
done
add "mastimpt sample" Y - mastimpt "$root/samples/meal-master/RECIPES.MMF"
add "mastimpt sample, answer N" N - mastimpt "$root/samples/meal-master/RECIPES.MMF"
add "mastimpt no argument" Y - mastimpt
add "mastimpt missing file" Y - mastimpt "$inputs/no-such-file"
add "chefimpt sample" Y - chefimpt "$root/samples/compu-chef/CHEFEXP.TXT"
add "chefimpt sample, answer N" N - chefimpt "$root/samples/compu-chef/CHEFEXP.TXT"
add "chefimpt no argument" Y - chefimpt
for f in odd-chef odd-chef-lf odd-chef-cut chef-bench; do
  add "chefimpt $f.txt" Y - chefimpt "$inputs/$f.txt"
done
[ -f "$inputs/corpus.mmf" ] && add "chefimpt on the Meal-Master exports" Y - chefimpt "$inputs/corpus.mmf"
for name in "${book_sets[@]}"; do
  add "bookimpt $name" Y "$inputs/book-$name" bookimpt
done
add "bookimpt sample, answer N" N "$inputs/book-sample" bookimpt
add "bookimpt without files" Y - bookimpt

# --- run both builds and compare
run_case() {  # side folder, build, case fields...
  local folder=$1 build=$2 answer=$4 from=$5 program=$6
  shift 6
  mkdir -p "$folder"
  if [ "$from" != - ]; then cp "$from"/* "$folder/"; fi
  local code=0
  (cd "$folder" && printf '%s' "$answer" | "$(program_in "$build" "$program")" "$@" \
     >"$folder.console" 2>&1) || code=$?
  echo "exit $code" >>"$folder.console"
}
differing=0
number=0
for entry in "${cases[@]}"; do
  IFS=$'\t' read -r -a fields <<<"$entry"
  number=$((number + 1))
  run_case "$work/old/$number" "$old_dir" "${fields[@]}"
  run_case "$work/new/$number" "$new_dir" "${fields[@]}"
  verdict=""
  cmp -s "$work/old/$number.console" "$work/new/$number.console" || verdict+=" console"
  if [ -f "$work/old/$number/RECIPE.TXT" ] || [ -f "$work/new/$number/RECIPE.TXT" ]; then
    cmp -s "$work/old/$number/RECIPE.TXT" "$work/new/$number/RECIPE.TXT" 2>/dev/null ||
      verdict+=" RECIPE.TXT"
  fi
  if [ -n "$verdict" ]; then
    differing=$((differing + 1))
    echo "DIFFERS:${verdict}: ${fields[0]}"
    if [ -n "${COMPARE_KEEP:-}" ]; then
      mkdir -p "$COMPARE_KEEP"
      cp -r "$work/old/$number" "$COMPARE_KEEP/$number-old"
      cp -r "$work/new/$number" "$COMPARE_KEEP/$number-new"
      cp "$work/old/$number.console" "$COMPARE_KEEP/$number-old.console"
      cp "$work/new/$number.console" "$COMPARE_KEEP/$number-new.console"
    fi
  fi
  rm -rf "$work/old/$number" "$work/new/$number"
done
echo "$number cases, $differing differing"
[ "$differing" = 0 ]
