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
# process's CPU time is not to be trusted blindly. What the shell asks of
# the wineserver (the window poll's questions among them) is counted too.
echo "== idle shell (Linux process times)"
wine "$build/bin/Quorvane.exe" --no-watchdog </dev/null >/dev/null 2>&1 &
pid=$!  # wine becomes the Windows process itself
sleep 12  # start-up and the intro settle first
# This prefix's wineserver (others may run beside it): it works in a folder
# named after the prefix's device and inode.
serverdir="server-$(printf %x "$(stat -c %d "$WINEPREFIX")")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
server=
for p in $(pgrep wineserver); do
  [ "$(basename "$(readlink "/proc/$p/cwd")")" = "$serverdir" ] && server=$p
done
if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'Quorvane.exe'; then
  seconds=20
  ticks() { awk '{print $14+$15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
  a=$(ticks "$pid"); sa=$( [ -n "$server" ] && ticks "$server" || echo 0)
  sleep $seconds
  b=$(ticks "$pid"); sb=$( [ -n "$server" ] && ticks "$server" || echo 0)
  hz=$(getconf CLK_TCK)
  [ -n "$server" ] || echo "idle shell: this prefix's wineserver not found, its share is left out"
  echo "idle shell: $((b - a)) clock ticks of CPU in $seconds s, wineserver $((sb - sa)) (at $hz ticks a second):" \
       "$(awk -v t=$((b - a)) -v s=$((sb - sa)) -v hz="$hz" -v d=$seconds \
          'BEGIN { printf "%.2f%% + %.2f%% of a core", 100*t/hz/d, 100*s/hz/d }')"
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  private=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  echo "idle shell: resident $((rss / 1024)) MB, private $((private / 1024)) MB (Linux /proc)"
  wine "$build/bin/Quorvane.exe" --force-close </dev/null >/dev/null 2>&1
else
  echo "idle shell: did not start"; status=1
fi
wait
exit $status
