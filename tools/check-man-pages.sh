#!/usr/bin/env bash
# Formats each manual page given (default: man/*.1) with every groff warning
# switched on and fails when one says anything.
#
#   tools/check-man-pages.sh [page...]
set -euo pipefail
if [ $# -eq 0 ]; then
  cd "$(dirname "$0")/../man"
  set -- *.1
fi
if ! command -v groff >/dev/null; then
  echo "groff is missing: run tools/install-deps.sh" >&2
  exit 1
fi
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1 >/dev/null || echo "groff failed on $page")
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
exit $status
