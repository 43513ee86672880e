#!/usr/bin/env bash
# Runs a command inside the project's own Windows: a private Xvfb display, a
# project-local Wine prefix under the build folder and one wineserver kept
# alive for the whole run. Nothing touches the user's display, home or trash.
#   scripts/with-wine.sh BUILD_DIR command [args...]
set -uo pipefail
build=$(cd "$1" && pwd); shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-prefix.sh
source "$here/wine-prefix.sh" "$build"

xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${QV_DISPLAY:-}" ]; then
  # A free display number of our own, never the user's; another run may take
  # the same number at the same moment, so try the next one when Xvfb dies.
  for n in $(seq 91 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 ${QV_SCREEN:-1920x1080x24} -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
    xvfb_pid=
  done
  [ -n "${disp:-}" ] || { echo "no free X display for Xvfb" >&2; exit 1; }
  export DISPLAY=":$disp"
else
  export DISPLAY="$QV_DISPLAY"
fi

# One wineserver for the run; its output must not hold our pipes open.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
"$@"
