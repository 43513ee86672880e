#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
pkgs=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
      wine wine64 xvfb xauth googletest imagemagick xdotool
      mono-mcs libmono-system-serviceprocess4.0-cil
      python3 openssl
      gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav ffmpeg)
# Wine's Media Foundation source reader needs GStreamer's decodebin and
# deinterlace (the base and good plugins) to open even an uncompressed AVI,
# and libav's H.264 decoder to open an MP4 (the video editor reads both);
# ffprobe (ffmpeg) checks the recorder's files from the Linux side.
# npm fetches the SQLite sources of the notification tests; any npm will do.
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
