#!/usr/bin/env bash
# Sourced with the build folder: exports the project's Wine environment and
# creates the prefix once (Windows 10, no crash dialog, no first-run prompts,
# user folders and trash inside the build folder, a silent sound device). The
# test sessions copy this prefix as their template.
build=$1
# shellcheck source=wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh" "$build"

# Raise this when the prefix's settings below change: older prefixes are remade.
prefix_version=2
if [ "$(cat "$WINEPREFIX/.quorvane-ready" 2>/dev/null)" != "$prefix_version" ]; then
  echo "creating the Wine prefix in $WINEPREFIX" >&2
  wineserver -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
  DISPLAY= wineboot -i </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d true /f </dev/null >/dev/null 2>&1
  # Without a window manager on Xvfb, Wine waits 2 s whenever a visible
  # window is hidden or destroyed unless its windows are unmanaged.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  wine winecfg /v win10 </dev/null >/dev/null 2>&1
  wineserver -w
  # Wine links these folders into $HOME; make them real folders of the prefix.
  for u in "$WINEPREFIX"/drive_c/users/*; do
    for f in Desktop Documents Downloads Music Pictures Videos Templates; do
      if [ -L "$u/$f" ]; then rm -f "$u/$f"; mkdir -p "$u/$f"; fi
    done
  done
  echo "$prefix_version" > "$WINEPREFIX/.quorvane-ready"
fi
