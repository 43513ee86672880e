#!/usr/bin/env bash
# Sourced: start_xvfb starts a private Xvfb on a free display number and
# exports DISPLAY; stop_xvfb ends it. Never touches the user's display.
xvfb_pid=

# Ends an Xvfb of ours and waits for it: TERM first (it then removes its
# socket and lock file), KILL when it has not gone within a few seconds.
end_xvfb() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" >/dev/null 2>&1
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" >/dev/null 2>&1
  wait "$pid" 2>/dev/null
  return 0
}

start_xvfb() {
  local n disp= pid tries
  # How long a new Xvfb gets to make its socket: 5 s on a quiet machine,
  # times QV_TEST_TIME_SCALE (3 when unset, as for the tests' own deadlines),
  # polled every 50 ms.
  tries=$(awk -v s="${QV_TEST_TIME_SCALE:-3}" \
    'BEGIN { s += 0; if (s < 1 || s > 100) s = 3; printf "%d", 100 * s }')
  # Another run may take the same number at the same moment: when Xvfb dies,
  # try the next one. Start at a number picked from our pid so that sessions
  # started together rarely race for the same one.
  local first=$(( 100 + ($$ % 400) ))
  for i in $(seq 0 499); do
    n=$(( 100 + (first - 100 + i) % 500 ))
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    # QV_SCREEN2 adds a second screen, joined to the first by Xinerama.
    if [ -n "${QV_SCREEN2:-}" ]; then
      Xvfb ":$n" -screen 0 "${QV_SCREEN:-1920x1080x24}" -screen 1 "$QV_SCREEN2" +xinerama \
        -nolisten tcp >/dev/null 2>&1 &
    else
      Xvfb ":$n" -screen 0 "${QV_SCREEN:-1920x1080x24}" -nolisten tcp >/dev/null 2>&1 &
    fi
    pid=$!
    # Known at once, so that a caller's cleanup ends it even while we wait.
    xvfb_pid=$pid
    for _ in $(seq 1 "$tries"); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
    # Given up on (it died, or its socket never came): end it before the
    # next number, so that no server is left behind.
    end_xvfb "$pid"
    xvfb_pid=
  done
  [ -n "$disp" ] || { echo "no free X display for Xvfb" >&2; return 1; }
  export DISPLAY=":$disp"
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    end_xvfb "$xvfb_pid"
    xvfb_pid=
  fi
  return 0
}
