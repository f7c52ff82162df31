#!/usr/bin/env bash
# The engine's playback core side by side with the ffmpeg program:
#  - decoding: a 60 s 1080p30 H.264 movie through the core without its clock
#    (decoded and converted to RGB) against "ffmpeg -i X -f null -";
#  - seeking: paused seeks to <count> random pictures of a 1080p movie with a
#    key frame every 2 s, each timed until its picture is on show, against
#    "ffmpeg -ss T -i X -frames:v 1 -f null -" per target;
#  - real time: 60 s (or <seconds>) at rate 1.0 and 0.5: dropped pictures and
#    the reported position against clock x rate;
#  - sound and picture: <seconds> of a movie with a beep on every burned-in
#    second, the media times of the sound heard and the picture shown.
#
#   bench/engine/playback_side_by_side.sh <build dir> [seek count] [seconds]
set -euo pipefail

build="$(cd "${1:?build dir}" && pwd)"
count="${2:-50}"
seconds="${3:-60}"
tool="$build/bench/reelvane_playback"

work="$(mktemp -d "${TMPDIR:-/tmp}/reelvane-playback.XXXXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

echo "making the movies ..."
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=60" \
  -c:v libx264 -preset veryfast -b:v 12M -g 30 -pix_fmt yuv420p "$work/decode.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=60" \
  -c:v libx264 -preset veryfast -b:v 12M -g 60 -keyint_min 60 -sc_threshold 0 -pix_fmt yuv420p "$work/seek.mp4"
ffmpeg -nostdin -v error -y \
  -f lavfi -i "nullsrc=s=1280x720:r=30:d=$seconds,format=gray,geq=lum='if(lt(Y\,H/2)\,mod(trunc(T)*8\,256)\,255-mod(trunc(T)*8\,256))'" \
  -f lavfi -i "aevalsrc='if(lt(mod(t\,1)\,0.05)\,0.8*sin(2*PI*1000*t)\,0)':s=48000:d=$seconds" \
  -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/beeps.mp4"

now() { date +%s%N; }

echo "== decoding"
t0=$(now); "$tool" decode "$work/decode.mp4"; t1=$(now)
ffmpeg -nostdin -v error -i "$work/decode.mp4" -f null -; t2=$(now)
awk -v e=$(( (t1 - t0) / 1000000 )) -v p=$(( (t2 - t1) / 1000000 )) 'BEGIN {
  printf "core %d ms, ffmpeg %d ms, ratio core/ffmpeg %.2f (goal <= 1.3)\n", e, p, e / p }'

echo "== seeking"
"$tool" seek "$work/seek.mp4" "$count" 7 > "$work/seek.txt"
grep -v '^target' "$work/seek.txt"
peer=()
for target in $(awk '/^target/ {print $2}' "$work/seek.txt"); do
  t0=$(now)
  ffmpeg -nostdin -v error -ss "$target" -i "$work/seek.mp4" -frames:v 1 -f null -
  t1=$(now)
  peer+=($(( (t1 - t0) / 1000 )))
done
pm=$(printf '%s\n' "${peer[@]}" | sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}')
em=$(awk '/^seek:/ {for (i = 1; i <= NF; ++i) if ($i == "median") print $(i+1)}' "$work/seek.txt")
awk -v e="$em" -v p="$pm" 'BEGIN {
  printf "ffmpeg per seek: median %.1f ms; ratio core/ffmpeg %.2f (goals: <= 1.0, median < 100 ms)\n", p / 1000, e / (p / 1000) }'

echo "== real time"
"$tool" realtime "$work/beeps.mp4" 1.0 "$seconds"
"$tool" realtime "$work/beeps.mp4" 0.5 "$seconds"

echo "== sound and picture (goal: within 40 ms)"
"$tool" sync "$work/beeps.mp4" "$seconds"
