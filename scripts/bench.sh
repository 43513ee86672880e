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

# The idle shell seen from the Linux side too: Wine's answer for another
# process's CPU time is not to be trusted blindly.
echo "== idle shell (Linux process times)"
wine "$build/bin/Quorvane.exe" --no-watchdog </dev/null >/dev/null 2>&1 &
sleep 10  # start-up and the intro settle first
pid=$(pgrep -f 'Quorvane.exe --no-watchdog' | head -n 1)
if [ -n "$pid" ]; then
  a=$(awk '{print $14+$15}' "/proc/$pid/stat")
  sleep 5
  b=$(awk '{print $14+$15}' "/proc/$pid/stat")
  echo "idle shell: $((b - a)) clock ticks of CPU in 5 s (at $(getconf CLK_TCK) ticks a second)"
  wine "$build/bin/Quorvane.exe" --force-close </dev/null >/dev/null 2>&1
else
  echo "idle shell: did not start"; status=1
fi
wait
exit $status
