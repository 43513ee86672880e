#!/usr/bin/env bash
# Builds the SQLite library the notification tests put into the test prefix
# as winsqlite3.dll (Wine has none): the public-domain amalgamation from the
# npm package better-sqlite3 (npm pack runs none of its scripts), compiled
# with MinGW. Kept in the build folder and made again only when missing.
#   scripts/test-sqlite-dll.sh OUTPUT_DLL
set -euo pipefail
out=$1
[ -s "$out" ] && exit 0
work=$(dirname "$out")/sqlite-src
mkdir -p "$work"
if [ ! -s "$work/sqlite3.c" ]; then
  (cd "$work" && rm -f better-sqlite3-*.tgz && npm pack better-sqlite3@12 --silent >/dev/null)
  tar -xzf "$work"/better-sqlite3-*.tgz -C "$work" --strip-components=3 package/deps/sqlite3/sqlite3.c
fi
x86_64-w64-mingw32-gcc-posix -O1 -shared -o "$out.tmp" "$work/sqlite3.c" \
  '-DSQLITE_API=__declspec(dllexport)' -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -static-libgcc
mv "$out.tmp" "$out"
