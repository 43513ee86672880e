#!/usr/bin/env bash
# Runs every benchmark program of the build under Wine and prints its figures.
# QV_BENCH_MEMORY_ARGS passes options to bench_memory, e.g. "--minutes 10"
# for the long run of menus, previews and mission control (default: 20 rounds).
set -uo pipefail
build=$1
status=0
for b in "$build"/bin/bench_*.exe; do
  [ -e "$b" ] || continue
  echo "== $(basename "$b")"
  args=()
  if [ "$(basename "$b")" = bench_memory.exe ]; then
    # shellcheck disable=SC2206
    args=(${QV_BENCH_MEMORY_ARGS:-})
  fi
  wine "$b" "${args[@]}" || status=1
  sleep 2  # the programs a benchmark started are gone before the next one starts
done

# The idle shell seen from the Linux side too: Wine's answer for another
# process's CPU time is not to be trusted blindly.
echo "== idle shell (Linux process times)"
wine "$build/bin/Quorvane.exe" --no-watchdog </dev/null >/dev/null 2>&1 &
sleep 10  # start-up and the intro settle first
# Found by the Windows form of its full path: other Wine sessions on the
# machine may run a Quorvane.exe of their own.
winpath="Z:$(cd "$build/bin" && pwd | tr '/' '\\')\\Quorvane.exe"
pid=""
for c in /proc/[0-9]*/cmdline; do
  if tr '\0' ' ' <"$c" 2>/dev/null | grep -qiF -- "$winpath --no-watchdog"; then
    p=${c#/proc/}; p=${p%/cmdline}
    [ -z "$pid" ] || [ "$p" -gt "$pid" ] && pid=$p
  fi
done
if [ -n "$pid" ]; then
  a=$(awk '{print $14+$15}' "/proc/$pid/stat")
  sleep 5
  b=$(awk '{print $14+$15}' "/proc/$pid/stat")
  echo "idle shell: $((b - a)) clock ticks of CPU in 5 s (at $(getconf CLK_TCK) ticks a second)"
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  private=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  echo "idle shell: resident $((rss / 1024)) MB, private $((private / 1024)) MB (Linux /proc)"
  wine "$build/bin/Quorvane.exe" --force-close </dev/null >/dev/null 2>&1
else
  echo "idle shell: did not start"; status=1
fi
wait
exit $status
