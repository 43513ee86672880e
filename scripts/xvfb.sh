#!/usr/bin/env bash
# Sourced: start_xvfb starts a private Xvfb on a free display number and
# exports DISPLAY; stop_xvfb ends it. Never touches the user's display.
xvfb_pid=
start_xvfb() {
  local n disp=
  # Another run may take the same number at the same moment: when Xvfb dies,
  # try the next one. Start at a number picked from our pid so that sessions
  # started together rarely race for the same one.
  local first=$(( 100 + ($$ % 400) ))
  for i in $(seq 0 499); do
    n=$(( 100 + (first - 100 + i) % 500 ))
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 "${QV_SCREEN:-1920x1080x24}" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
    xvfb_pid=
  done
  [ -n "$disp" ] || { echo "no free X display for Xvfb" >&2; return 1; }
  export DISPLAY=":$disp"
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
  return 0
}
