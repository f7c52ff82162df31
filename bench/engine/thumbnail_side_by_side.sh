#!/usr/bin/env bash
# Thumbnails of N 1080p H.264 movies, one process per thumbnail, taken by the
# engine (reelvane_thumbnail) and by ffmpegthumbnailer at the same size and
# position. Prints the median time per thumbnail of each and their ratio.
#
#   bench/engine/thumbnail_side_by_side.sh <build dir> [count] [gop frames] [rounds]
#
# The movies are 4 s at 30 frames a second with a key frame every
# <gop frames> (default 30, one a second as cameras record; try 250 for
# ffmpeg's own default); thumbnails are 160 x 90 at 2 s.
set -euo pipefail

build="$(cd "${1:?build dir}" && pwd)"
count="${2:-50}"
gop="${3:-30}"
rounds="${4:-3}"
engine="$build/lib/libreelvane.so"
tool="$build/bench/reelvane_thumbnail"
position=2

work="$(mktemp -d "${TMPDIR:-/tmp}/reelvane-bench.XXXXXXXX")"
trap 'rm -rf "$work"' EXIT
# The engine's trace file and any settings stay inside the work folder.
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$work/movies" "$work/out"

echo "making $count movies (1920x1080, 4 s, key frame every $gop frames) ..."
for i in $(seq 1 "$count"); do
  ffmpeg -nostdin -v error -y -f lavfi \
    -i "testsrc2=s=1920x1080:r=30:d=4,noise=alls=12:allf=t+u,hue=h=$((i * 7))" \
    -c:v libx264 -preset veryfast -b:v 12M -g "$gop" -keyint_min "$gop" -sc_threshold 0 \
    -pix_fmt yuv420p -threads 4 "$work/movies/m$i.mp4"
done

now() { date +%s%N; }
engine_times=()
peer_times=()
for round in $(seq 1 "$rounds"); do
  for i in $(seq 1 "$count"); do
    movie="$work/movies/m$i.mp4"
    t0=$(now)
    "$tool" "$engine" "$movie" "$position" 160 90 "$work/out/e$i.ppm"
    t1=$(now)
    ffmpegthumbnailer -i "$movie" -o "$work/out/f$i.png" -s 160 -t "00:00:0$position" >/dev/null 2>&1
    t2=$(now)
    engine_times+=($(( (t1 - t0) / 1000 )))
    peer_times+=($(( (t2 - t1) / 1000 )))
  done
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
me=$(median "${engine_times[@]}")
mp=$(median "${peer_times[@]}")
echo "thumbnails: $count movies x $rounds rounds, 160x90 at ${position}s, gop $gop"
awk -v e="$me" -v p="$mp" 'BEGIN {
  printf "engine (reelvane_thumbnail): median %.1f ms\n", e / 1000
  printf "ffmpegthumbnailer:           median %.1f ms\n", p / 1000
  printf "ratio engine/peer: %.2f\n", e / p
}'
