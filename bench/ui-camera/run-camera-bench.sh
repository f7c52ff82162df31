#!/usr/bin/env bash
# Generates a card of 500 small movies (every other one with a THM picture),
# prints the scan's times, then times the second thumbnail pass beside
# ffmpegthumbnailer at the movies' own size over the movies without THM.
# ffmpegthumbnailer takes one file a process: its side takes minutes on a
# busy machine, hence the long bound.
#   bench/ui-camera/run-camera-bench.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
bench="$build/bench/ui_camera_bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/camerabench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/card/DCIM/100MEDIA" "$work/nothm/DCIM/100MEDIA" "$work/out"
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=10 -frames:v 10 -c:v libx264 -bf 0 -pix_fmt yuv420p \
  "$work/m.mov"
ffmpeg -v error -y -i "$work/m.mov" -frames:v 1 -s 160x120 "$work/thm.jpg"
for i in $(seq -w 0 499); do
  cp "$work/m.mov" "$work/card/DCIM/100MEDIA/M$i.MOV"
  if (( 10#$i % 2 == 0 )); then
    cp "$work/thm.jpg" "$work/card/DCIM/100MEDIA/M$i.THM"
  else
    cp "$work/m.mov" "$work/nothm/DCIM/100MEDIA/M$i.MOV"
  fi
done
echo "== scan of 500 movies, 250 with THM"
QT_QPA_PLATFORM=offscreen "$bench" "$work/card"
echo "== second pass (250 movies without THM) vs ffmpegthumbnailer"
QT_QPA_PLATFORM=offscreen farm-bench -n 3 --timeout 3600 \
  --vs "sh -c 'for f in $work/nothm/DCIM/100MEDIA/*.MOV; do ffmpegthumbnailer -s 0 -i \$f -o $work/out/t.jpg; done'" \
  -- "$bench" "$work/nothm"
