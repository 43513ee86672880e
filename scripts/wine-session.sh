#!/usr/bin/env bash
# Runs one test program in a Windows session of its own: a copy of the
# build's template prefix, its own home and trash, its own Xvfb and its own
# wineserver, so that programs run side by side and none can find or end
# another's processes.
#   scripts/wine-session.sh BUILD_DIR NAME command [args...]
# With QV_SHARED_WINE_SESSION=1 the command runs in the session the caller
# already set up (scripts/with-wine.sh), one program after another.
set -uo pipefail
build=$(cd "$1" && pwd); name=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
# Automatic updates are on by default: a program a test keeps running for
# minutes would ask the real update server. This address answers at once with
# a refused connection.
export QUORVANE_UPDATE_URL=https://127.0.0.1:1/latest.json

if [ "${QV_SHARED_WINE_SESSION:-0}" = 1 ]; then
  exec "$@"
fi

# The template is made once per build; sessions only copy it.
(
  flock 9
  # shellcheck source=wine-prefix.sh
  source "$here/wine-prefix.sh" "$build" >&2
) 9>"$build/.wineprefix.lock"

session="$build/sessions/$name"
rm -rf "$session"
mkdir -p "$session"
cp -a "$build/wineprefix" "$session/wineprefix"
# shellcheck source=wine-env.sh
source "$here/wine-env.sh" "$session"
# A link for the tests of tree deletion: Wine's CreateSymbolicLinkW makes
# nothing, but a Unix symlink inside the prefix reads as a reparse point.
# C:\qvlinks\tree\sub\link -> C:\qvlinks\target (holding canary.txt). Only a
# link to a folder: Wine shows one to a file as a plain file, and deleting it
# deletes its target.
links="$WINEPREFIX/drive_c/qvlinks"
mkdir -p "$links/target" "$links/tree/sub"
echo canary > "$links/target/canary.txt"
ln -s ../../target "$links/tree/sub/link"
# shellcheck source=xvfb.sh
source "$here/xvfb.sh"

code=1
child=
guard=
cleanup() {
  # Ended by a signal while the program still runs: end it first.
  if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
    kill "$child" >/dev/null 2>&1
    wait "$child" 2>/dev/null
  fi
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb
  if [ -n "$guard" ]; then
    kill -KILL "$guard" >/dev/null 2>&1
    wait "$guard" 2>/dev/null
  fi
  # A session's prefix is a copy of the template, hundreds of megabytes: keep
  # it only when the program failed (to look at) or when asked to.
  if [ "$code" = 0 ] && [ "${QV_KEEP_SESSIONS:-0}" != 1 ]; then
    wineserver -w >/dev/null 2>&1
    rm -rf "$session"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

start_xvfb || exit 1
# Should this script be killed outright (no trap runs then), a guard ends the
# session's wineserver and Xvfb once it has gone.
script_pid=$$
(
  trap '' INT TERM HUP
  while kill -0 "$script_pid" 2>/dev/null; do sleep 1; done
  wineserver -k
  kill "$xvfb_pid"
) </dev/null >/dev/null 2>&1 &
guard=$!
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
if [ "${QV_WINE_MANAGED:-N}" = Y ]; then
  # This program needs Wine to manage its windows as a window manager would
  # (a minimized window stays on screen without one), 2 s waits and all.
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f </dev/null >/dev/null 2>&1
fi
if [ "${QV_WINE_XRANDR:-}" = N ]; then
  # Displays from Xinerama rather than XRandR: each Xinerama screen is one
  # display to Windows.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
fi
if [ "${QV_WINE_DECORATED:-}" = N ]; then
  # Wine draws the frame and caption of unmanaged windows itself only when
  # the window manager is told not to decorate them.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
fi
start=$(date +%s)
# A test program writes its verdict here once every test has run (the Z:
# drive is the Unix root).
verdict="$session/verdict"
rm -f "$verdict"
export QV_TEST_VERDICT="Z:${verdict//\//\\}"
# The program runs in the background and the script waits for it, so that a
# TERM (ctest's time-out, a caller giving up) is handled at once rather than
# after the program: the trap ends the program, the wineserver and the Xvfb.
exec 3<&0
"$@" <&3 3<&- &
child=$!
exec 3<&-
wait "$child"
code=$?
child=
# Killed (SIGKILL) after its verdict was written: Wine's server gives a process
# whose last thread has ended one second to finish its Unix teardown, which
# a loaded machine can exceed. The program had finished; its verdict stands.
if [ "$code" = 137 ] && [ -s "$verdict" ]; then
  echo "$name was ended by Wine while it exited; its verdict: $(cat "$verdict")"
  code=$(tr -dc 0-9 < "$verdict")
  [ -n "$code" ] || code=137
fi
echo "$name took $(( $(date +%s) - start )) s in its own Wine session"
exit $code
