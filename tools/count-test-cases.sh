#!/usr/bin/env bash
# Counts the test cases of a CTest run from its JUnit file (ctest
# --output-junit FILE) and prints "PASSED FAILED SKIPPED". A test that CTest
# skipped (a case that skipped itself, or a disabled one) counts as skipped,
# one that failed or could not run as failed.
#
#   tools/count-test-cases.sh [--gtest-programs] FILE
#
# With --gtest-programs each CTest test is a whole GoogleTest program (the
# Windows build, where Wine starts each program once) and the cases are
# counted from the summary the program printed: "[  PASSED  ] N tests.",
# "[  SKIPPED ] N tests, ..." and "[  FAILED  ] N tests, ...". A program that
# ended without its summary counts the cases it finished and one failed more.
# CTest must keep the whole output of the passed tests for that
# (--test-output-size-passed).
set -euo pipefail
programs=0
if [ "${1:-}" = --gtest-programs ]; then
  programs=1
  shift
fi
file=${1:?usage: tools/count-test-cases.sh [--gtest-programs] FILE}
[ -f "$file" ] || { echo "no test results in $file" >&2; exit 1; }
tr -d '\r' <"$file" | awk -v programs="$programs" '
  function tally() {
    if (!programs) {
      if (status == "run") passed++
      else if (status == "disabled" || skip_message ~ /^SKIP_/) skipped++
      else failed++
    } else if (summary) {
      passed += ok; failed += bad; skipped += skips
      if (status != "run" && bad == 0) failed++  # the program failed all the same
    } else {
      passed += done; failed += done_bad + 1
    }
  }
  /<testcase / {
    match($0, /status="[a-z]*"/)
    status = substr($0, RSTART + 8, RLENGTH - 9)
    skip_message = ""; summary = 0; ok = 0; bad = 0; skips = 0; done = 0; done_bad = 0
  }
  /<skipped message="/ {
    match($0, /message="[^"]*"/)
    skip_message = substr($0, RSTART + 9, RLENGTH - 10)
  }
  /^\[       OK \] / { done++ }
  /^\[  FAILED  \] [^0-9]/ && !/listed below/ { done_bad++ }
  /^\[  PASSED  \] [0-9]+ tests?\./ { summary = 1; ok = $4 }
  /^\[  SKIPPED \] [0-9]+ tests?, listed below/ { skips = $4 }
  /^\[  FAILED  \] [0-9]+ tests?, listed below/ { bad = $4 }
  /<\/testcase>/ { tally() }
  END { printf "%d %d %d\n", passed, failed, skipped }'
