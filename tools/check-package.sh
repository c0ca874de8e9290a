#!/usr/bin/env bash
# Builds the Debian package of the release build and checks it: shows its
# control data and its contents, runs lintian (an error fails the check;
# warnings are shown), unpacks it into a scratch root and runs the programs
# installed there: `mastimpt --version`, `--help` naming the user's guide
# where the package put it, and one conversion of the Meal-Master sample,
# compared byte for byte with the same conversion by the build's own mastimpt.
# Installs the Debian packages it needs when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh package
jobs=$(nproc 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

echo "=== release build and Debian package"
cmake --preset release >/dev/null
rm -f build/release/mealwright_*.deb
cmake --build --preset release --target package >/dev/null
mapfile -t debs < <(ls build/release/mealwright_*_amd64.deb 2>/dev/null || true)
if [ ${#debs[@]} -ne 1 ]; then
  echo "expected one build/release/mealwright_VERSION_amd64.deb, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb --field "$deb" Version)
echo "made $deb"

fail() {
  echo "package check: $*" >&2
  exit 1
}
[ "$(basename "$deb")" = "mealwright_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"

echo "=== dpkg-deb --info"
dpkg-deb --info "$deb"
dpkg-deb --field "$deb" Depends | grep -q 'libc6' || fail "no dependency on libc6 (shlibdeps)"

echo "=== dpkg-deb --contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for path in usr/bin/chefimpt usr/bin/mastimpt usr/bin/bookimpt \
            usr/share/man/man1/chefimpt.1.gz usr/share/man/man1/mastimpt.1.gz \
            usr/share/man/man1/bookimpt.1.gz usr/share/doc/mealwright/USER-GUIDE.md \
            usr/share/doc/mealwright/copyright usr/share/doc/mealwright/changelog.gz; do
  grep -q " \./$path\$" <<<"$contents" || fail "$path is missing"
done

echo "=== lintian"
# Errors fail the check; the warnings are shown. (lintian also says when it
# runs as root, which CI may do.)
lintian_status=0
lintian_report=$(lintian --fail-on error --display-level '>=warning' "$deb" 2>&1) || lintian_status=$?
grep -v '^running with root privileges' <<<"$lintian_report" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports an error"

echo "=== the programs unpacked from the package"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
bin=$scratch/root/usr/bin
shown=$("$bin/mastimpt" --version)
echo "$shown"
[ "$shown" = "mastimpt (Mealwright conversion utilities) $version" ] || fail "mastimpt --version"
"$bin/mastimpt" --help | tail -n 1 | grep -qF "/usr/share/doc/mealwright/USER-GUIDE.md" ||
  fail "mastimpt --help does not name the user's guide"
# The change log's newest version is the package's.
newest=$(zcat "$scratch/root/usr/share/doc/mealwright/changelog.gz" |
         sed -n 's/^## \([0-9][0-9.]*\).*/\1/p' | head -n 1)
[ "$newest" = "$version" ] || fail "the change log's newest version is $newest, not $version"
for page in chefimpt mastimpt bookimpt; do
  zcat "$scratch/root/usr/share/man/man1/$page.1.gz" | cmp -s - "man/$page.1" ||
    fail "the manual page $page.1.gz is not man/$page.1"
done

sample=samples/meal-master/RECIPES.MMF
for side in package build; do
  mkdir -p "$scratch/$side"
  cp "$sample" "$scratch/$side/"
done
(cd "$scratch/package" && printf 'Y' | "$bin/mastimpt" RECIPES.MMF >console.txt)
(cd "$scratch/build" && printf 'Y' | "$root/build/release/mastimpt/mastimpt" RECIPES.MMF >console.txt)
records=$(grep -c -a '^<S>' "$scratch/package/RECIPE.TXT" || true)
[ "$records" -gt 0 ] || fail "the conversion of $sample wrote no record"
cmp "$scratch/package/RECIPE.TXT" "$scratch/build/RECIPE.TXT" || fail "RECIPE.TXT differs"
cmp "$scratch/package/console.txt" "$scratch/build/console.txt" || fail "the console output differs"
echo "converted $sample: $records records, the same bytes as the build's mastimpt"
echo "package check: passed"
