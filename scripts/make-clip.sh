#!/usr/bin/env bash
# Makes the H.264 clip the capture tests read (DIR/clip.mp4: 320 x 240, 15
# frames a second, 10 s, a key frame every second) and ffmpeg's own decoding
# of its frame 75 (DIR/clip75.bgra, raw B, G, R, A rows). Exits 77 (CTest's
# "skipped") without ffmpeg.
#   scripts/make-clip.sh DIR
set -uo pipefail
dir=${1:?usage: make-clip.sh DIR}
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "skipped: ffmpeg is not installed (see scripts/deps.sh)"
  exit 77
fi
mkdir -p "$dir"
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=15 -t 10 -c:v libx264 -profile:v main \
  -pix_fmt yuv420p -g 15 "$dir/clip.mp4" || exit 1
ffmpeg -v error -y -i "$dir/clip.mp4" -vf 'select=eq(n\,75)' -frames:v 1 -f rawvideo -pix_fmt bgra \
  "$dir/clip75.bgra" || exit 1
echo "made $dir/clip.mp4 and $dir/clip75.bgra"
