#!/usr/bin/env bash
# Checks from the Linux side the recordings the capture tests left in DIR:
# ffprobe must find one raw video stream of 320 x 240 at 15/1 in each, and
# in a trimmed copy (a name with "_editado") 105 +- 1 frames lasting 7.0 s
# within a frame. The files go once they pass. Exits 77 (CTest's "skipped") without ffprobe.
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
  case "$f" in
    *_editado*)
      counted=$(ffprobe -v error -count_frames -select_streams v:0 \
                  -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$f")
      length=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$f")
      if ! awk -v n="$counted" -v d="$length" 'BEGIN { exit !(n >= 104 && n <= 106 && d >= 7 - 1/15 && d <= 7 + 1/15) }'; then
        echo "$f: a trimmed copy of $counted frames lasting $length s (want 105 +- 1, 7.0 s)"
        fail=1
      else
        echo "$f: $counted frames, $length s"
      fi
      ;;
  esac
done
[ $fail -eq 0 ] && rm -f "${files[@]}"
exit $fail
