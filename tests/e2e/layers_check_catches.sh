#!/usr/bin/env bash
# The layering check must fail, naming the file and the include, when a lower
# folder reaches up or a feature reaches into another; and pass a clean tree.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/base" "$tree/src/dock" "$tree/src/menubar" "$tree/src/shell"
printf '#include "base/util.h"\n' > "$tree/src/dock/dock.cpp"
printf '#include "dock/dock.h"\n#include "base/util.h"\n' > "$tree/src/shell/app.cpp"
printf '#pragma once\n' > "$tree/src/base/util.h"
out=$("$check" "$tree/src") || { echo "clean tree refused:"; echo "$out"; exit 1; }

fail=0
expect_refused() {
  local file=$1 text=$2 include=$3
  printf '%s\n' "$text" > "$tree/src/$file"
  out=$("$check" "$tree/src")
  if [ $? -eq 0 ]; then echo "not refused: $file with $text"; fail=1
  elif ! grep -q "$file:1: includes \"$include\"" <<<"$out"; then
    echo "refused without naming $file and $include:"; echo "$out"; fail=1
  fi
  rm -f "$tree/src/$file"
}
expect_refused base/log.cpp '#include "dock/dock.h"' dock/dock.h
expect_refused dock/bar.cpp '#include "shell/app.h"' shell/app.h
expect_refused menubar/x.cpp '#include "dock/dock.h"' dock/dock.h
[ "$fail" = 0 ] && echo "layers check refuses what it must"
exit $fail
