#!/usr/bin/env bash
# Writes a fixture library for the start-up benchmarks: COUNT copies of one
# tiny movie (half a second, 64x36, made with the ffmpeg program) named
# clip00000.mp4 ... in FOLDER. The program adds the side-cars on its first
# opening of the folder.
#
#   bench/core-startup/make_library.sh FOLDER COUNT
set -euo pipefail
folder="$1"
count="$2"
mkdir -p "$folder"
seed="$folder/.seed.mp4"
ffmpeg -v error -y -f lavfi -i testsrc=size=64x36:rate=10 -t 0.5 -pix_fmt yuv420p "$seed"
for ((i = 0; i < count; i++)); do
    cp "$seed" "$(printf '%s/clip%05d.mp4' "$folder" "$i")"
done
rm -f "$seed"
