#!/usr/bin/env bash
# Runs every test. Each test program gets a Wine session of its own, copied
# from the build's template prefix, and they run side by side; with
# QV_SHARED_WINE_SESSION=1 they run one after another in one shared session
# (for debugging, as before sessions were split).
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-$(nproc)}
if [ "${QV_SHARED_WINE_SESSION:-0}" = 1 ]; then
  exec "$here/with-wine.sh" "$build" ctest --test-dir "$build" --output-on-failure --timeout 900 -j 1
fi
# The template prefix, made once per build before the sessions copy it.
# shellcheck source=wine-prefix.sh
(source "$here/wine-prefix.sh" "$build")
rm -rf "$build/sessions"
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs"
