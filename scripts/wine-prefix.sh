#!/usr/bin/env bash
# Sourced with the build folder: exports the project's Wine environment and
# creates the prefix once (Windows 10, no crash dialog, no first-run prompts,
# user folders and trash inside the build folder, a silent sound device).
build=$1
export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$build/winehome"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$HOME/.runtime"
# One profile name whoever runs the tests, so the prefix is always the same.
export USER=quorvane LOGNAME=quorvane
mkdir -p "$HOME" "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$HOME/.asoundrc"

if [ ! -f "$WINEPREFIX/.quorvane-ready" ]; then
  echo "creating the Wine prefix in $WINEPREFIX" >&2
  rm -rf "$WINEPREFIX"
  DISPLAY= wineboot -i </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d true /f </dev/null >/dev/null 2>&1
  wine winecfg /v win10 </dev/null >/dev/null 2>&1
  wineserver -w
  # Wine links these folders into $HOME; make them real folders of the prefix.
  for u in "$WINEPREFIX"/drive_c/users/*; do
    for f in Desktop Documents Downloads Music Pictures Videos Templates; do
      if [ -L "$u/$f" ]; then rm -f "$u/$f"; mkdir -p "$u/$f"; fi
    done
  done
  touch "$WINEPREFIX/.quorvane-ready"
fi
