#!/usr/bin/env bash
# Installs the Debian packages the build needs when one is missing: a C++
# compiler, CMake, GoogleTest/GoogleMock, Google Benchmark and groff (the
# check of the manual pages); with the argument "fuzz", clang and its
# libFuzzer runtime for the fuzz targets too. With the argument "windows",
# instead, what the Windows build and its tests need: CMake, mingw-w64, Wine
# and the GoogleTest sources; with "release", only what the programs need (a
# compiler and CMake); with "package", what the Debian package and its check
# need besides (dpkg-shlibdeps, lintian). Does nothing when all are there.
set -euo pipefail

packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev groff-base)
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-dev)
[ "${1:-}" = windows ] && packages=(cmake make g++-mingw-w64-x86-64-posix wine64 googletest)
[ "${1:-}" = release ] && packages=(g++ cmake make)
[ "${1:-}" = package ] && packages=(g++ cmake make dpkg-dev file lintian)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
