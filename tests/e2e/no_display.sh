#!/usr/bin/env bash
# Without a display the shell cannot run: it ends with code 3, and a watchdog
# whose shell ends with 3 stops instead of restarting it.
set -u
exe=$1
dir=$(mktemp -d)
# The shell saves settings.ini on the way out: keep the prefix's file as it was.
settings="$WINEPREFIX/drive_c/users/$USER/AppData/Roaming/Quorvane/settings.ini"
[ -e "$settings" ] && cp "$settings" "$dir.settings"
restore() {
  if [ -e "$dir.settings" ]; then mv "$dir.settings" "$settings"; else rm -f "$settings"; fi
  rm -rf "$dir"
}
trap restore EXIT
cp "$exe" "$dir/Quorvane.exe"
cd "$dir"
env -u DISPLAY timeout 60 wine "$dir/Quorvane.exe" --no-watchdog </dev/null >/dev/null 2>&1
code=$?
[ "$code" -eq 3 ] || { echo "shell without a display exited $code, expected 3"; exit 1; }
env -u DISPLAY timeout 60 wine "$dir/Quorvane.exe" </dev/null >/dev/null 2>&1
code=$?
[ "$code" -eq 0 ] || { echo "watchdog exited $code, expected 0"; exit 1; }
grep -q "shell exited code=0x00000003" "$dir/Quorvane.log" || { echo "watchdog did not log the shell's code 3"; cat "$dir/Quorvane.log"; exit 1; }
if grep -q "starting the shell again" "$dir/Quorvane.log"; then echo "watchdog restarted a shell that cannot run"; exit 1; fi
echo "no-display checks passed"
