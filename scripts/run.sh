#!/usr/bin/env bash
# Starts Quorvane (the watchdog, which starts the shell) under Wine in a Wine
# virtual desktop: on the user's display when there is one, else on a private
# Xvfb, saving a screenshot after a few seconds.
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
exe="$(cd "$build" && pwd)/bin/Quorvane.exe"
size=${QV_DESKTOP:-1600x900}

if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "Quorvane on $DISPLAY in a ${size} Wine desktop; close the desktop window or run"
  echo "  scripts/with-wine.sh $build wine $exe --force-close"
  QV_DISPLAY=$DISPLAY exec "$here/with-wine.sh" "$build" wine explorer "/desktop=Quorvane,$size" "$exe"
fi

shot="$(cd "$build" && pwd)/screenshot.png"
echo "no display found: running on a private Xvfb; the screenshot goes to $shot"
QV_SCREEN="${size}x24" "$here/with-wine.sh" "$build" bash -c '
  wine explorer "/desktop=Quorvane,'"$size"'" "'"$exe"'" </dev/null >/dev/null 2>&1 &
  sleep ${QV_RUN_SECONDS:-10}
  import -window root "'"$shot"'"
  wine "'"$exe"'" --force-close </dev/null >/dev/null 2>&1
  wait
'
echo "screenshot: $shot"
