#!/usr/bin/env bash
# Runs every benchmark program of the build under Wine and prints its figures.
set -uo pipefail
build=$1
status=0
for b in "$build"/bin/bench_*.exe; do
  [ -e "$b" ] || continue
  echo "== $(basename "$b")"
  wine "$b" || status=1
done
exit $status
