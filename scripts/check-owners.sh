#!/usr/bin/env bash
# Checks that every handle and COM pointer under SRC is freed by an owner
# (UniqueHandle, the owners in base/owners.h, Microsoft::WRL::ComPtr), never by
# hand; names each call that frees one by hand.
#   scripts/check-owners.sh SRC_DIR
set -uo pipefail
shopt -s extglob
src=${1:?usage: check-owners.sh SRC_DIR}

# The calls that free a handle or drop a COM reference, and ComPtr's Attach
# (which adds a reference in MinGW: AdoptCom takes a raw pointer's own).
calls=(
  '->Release()'
  'CloseHandle('
  'RegCloseKey('
  'UnhookWindowsHookEx('
  'UnhookWinEvent('
  'DeleteObject('
  'DestroyIcon('
  'FindClose('
  'CloseServiceHandle('
  'ReleaseDC('
  'DeleteDC('
  '.Attach('
)

# The owners themselves free by hand; that is what they are for.
owners=(
  base/unique_handle.h
  base/owners.h
)

# "path:text" entries: a line of that file that holds that text may free by
# hand. No line numbers, so edits elsewhere in the file keep the entry valid.
# Each with the reason it cannot be held in an owner.
allowed=(
  # IDXGISurface1::GetDC's device context goes back through the surface's own
  # ReleaseDC before the surface is used again; it is no window's DC.
  "gfx/presenter.cpp:surface->ReleaseDC("
  # IconResult is itself the owner of its icon: a plain HICON field that the
  # loader (and the tests) fill in, freed once in its destructor.
  "desktop/icon_cache.cpp:IconResult::~IconResult()"
  # The window tracker's location hook is a plain field that its tests drop
  # by hand; one function frees it.
  "desktop/window_tracker.cpp:if (hook) UnhookWinEvent(hook);"
  # The owner of WinHTTP handles: <winhttp.h> cannot join base/owners.h (it
  # clashes with <wininet.h>), so the owner lives beside the one routine that
  # uses it.
  "sources/winhttp_core.h:inline void CloseInternet(HINTERNET h) { WinHttpCloseHandle(h); }"
  # The updater's own WinHTTP owner, for the same reason (a feature may not
  # include another's header, so it cannot share the sources' owner).
  "update/update.cpp:void CloseInternet(HINTERNET h) { WinHttpCloseHandle(h); }"
)

args=()
for c in "${calls[@]}"; do args+=(-e "$c"); done

bad=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  skip=0
  for o in "${owners[@]}"; do [ "$rel" = "$o" ] && skip=1; done
  [ "$skip" = 1 ] && continue
  while IFS= read -r hit; do
    lineno=${hit%%:*}
    text=${hit#*:}
    # Comment-only lines name these calls without making them.
    [[ $text =~ ^[[:space:]]*(//|/\*|\*) ]] && continue
    ok=0
    for entry in "${allowed[@]}"; do
      [ "${entry%%:*}" = "$rel" ] || continue
      [[ $text == *"${entry#*:}"* ]] && ok=1
    done
    [ "$ok" = 1 ] && continue
    echo "$rel:$lineno: ${text##+([[:space:]])}"
    bad=1
  done < <(grep -nF "${args[@]}" -- "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$bad" != 0 ]; then
  echo "owners: the lines above free a handle or a COM pointer by hand: hold it in an owner from src/base/owners.h or ComPtr, or add it to the allow-list in scripts/check-owners.sh with the reason"
  exit 1
fi
echo "owners: every handle and COM pointer is held by an owner"
