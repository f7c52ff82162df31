#!/bin/bash
# Plays a 60 s 1080p30 movie in the movie widget at 1280 x 720 under a virtual
# screen, side by side with ffplay at the same size, and prints for each the
# processor time of the whole process and of its main (GUI) thread after 55 s.
# The widget's preview also prints how often the movie view painted.
#   bench/player/movieview_side_by_side.sh <build folder>
set -eu
if [ "${1:-}" = "--measure" ]; then
  shift
  work=$1; label=$2; shift 2
  "$@" >"$work/$label.out" 2>&1 &
  pid=$!
  sleep 55
  tck=$(getconf CLK_TCK)
  read -r -a main < /proc/$pid/task/$pid/stat
  read -r -a all < /proc/$pid/stat
  echo "$label: process cpu $(echo "scale=2; (${all[13]} + ${all[14]}) / $tck" | bc) s," \
       "main thread cpu $(echo "scale=2; (${main[13]} + ${main[14]}) / $tck" | bc) s in 55 s"
  wait $pid 2>/dev/null || true
  grep -h "painted" "$work/$label.out" || true
  exit 0
fi
build=${1:?build folder}
self=$(readlink -f "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 \
  -f lavfi -i sine=frequency=440:duration=60 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -c:a aac -shortest "$work/hd60.mp4"

xvfb-run -a -s "-screen 0 1400x900x24" "$self" --measure "$work" movieview "$build/tests/movieview_preview" "$work/hd60.mp4" 56000 1280 720 &
xvfb-run -a -s "-screen 0 1400x900x24" "$self" --measure "$work" ffplay ffplay -x 1280 -y 720 -autoexit -t 56 -loglevel error "$work/hd60.mp4"
wait
