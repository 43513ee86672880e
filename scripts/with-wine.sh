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
# shellcheck source=xvfb.sh
source "$here/xvfb.sh"

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${QV_DISPLAY:-}" ]; then
  start_xvfb || exit 1
else
  export DISPLAY="$QV_DISPLAY"
fi

# One wineserver for the run; its output must not hold our pipes open.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
"$@"
