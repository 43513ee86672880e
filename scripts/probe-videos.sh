#!/usr/bin/env bash
# Checks from the Linux side the recordings the capture tests left in DIR:
# ffprobe must find one raw video stream of 320 x 240 at 15/1 in each. The
# files go once they pass. Exits 77 (CTest's "skipped") without ffprobe.
#   scripts/probe-videos.sh DIR
set -uo pipefail
dir=${1:?usage: probe-videos.sh DIR}
if ! command -v ffprobe >/dev/null 2>&1; then
  echo "skipped: ffprobe is not installed (package ffmpeg, see scripts/deps.sh)"
  exit 77
fi
shopt -s nullglob
files=("$dir"/*.avi)
if [ ${#files[@]} -eq 0 ]; then
  echo "no recordings in $dir: the capture tests write them there"
  exit 1
fi
fail=0
for f in "${files[@]}"; do
  got=$(ffprobe -v error -select_streams v:0 \
          -show_entries stream=codec_name,width,height,r_frame_rate -of default=nw=1 "$f")
  want=$'codec_name=rawvideo\nwidth=320\nheight=240\nr_frame_rate=15/1'
  if [ "$got" != "$want" ]; then
    echo "$f: ffprobe says"
    echo "$got"
    fail=1
  else
    echo "$f: rawvideo 320x240 15/1"
  fi
done
[ $fail -eq 0 ] && rm -f "${files[@]}"
exit $fail
