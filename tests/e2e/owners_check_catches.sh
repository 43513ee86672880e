#!/usr/bin/env bash
# The owners check must fail, naming the file and the line, when a handle is
# closed or a COM pointer released by hand; and pass a clean tree, where only
# the owners themselves free and comments may name the calls.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/base" "$tree/src/dock"
printf '#pragma once\ninline void Close(void* h) { CloseHandle(h); }\n' > "$tree/src/base/unique_handle.h"
printf '#pragma once\ninline void Free(void* g) { DeleteObject(g); }\n' > "$tree/src/base/owners.h"
printf '// Held in a UniqueHandle, so no CloseHandle(h) or p->Release() here.\nvoid Run() {\n  UniqueHandle h(Open());\n}\n' \
  > "$tree/src/dock/dock.cpp"
out=$("$check" "$tree/src") || { echo "clean tree refused:"; echo "$out"; exit 1; }

fail=0
expect_refused() {
  local file=$1 line=$2 text=$3
  mkdir -p "$(dirname "$tree/src/$file")"
  printf 'void Leak() {\n  Use();\n%s\n}\n' "$text" > "$tree/src/$file"
  out=$("$check" "$tree/src")
  if [ $? -eq 0 ]; then echo "not refused: $file with $text"; fail=1
  elif ! grep -qF "$file:$line: ${text#"${text%%[! ]*}"}" <<<"$out"; then
    echo "refused without naming $file:$line and $text:"; echo "$out"; fail=1
  fi
  rm -f "$tree/src/$file"
}
expect_refused dock/leak.cpp 3 '  CloseHandle(h);'
expect_refused gfx/leak.cpp 3 '  p->Release();'
expect_refused shell/leak.cpp 3 '  ptr.Attach(raw);'
[ "$fail" = 0 ] && echo "owners check refuses what it must"
exit $fail
