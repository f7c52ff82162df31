#!/bin/sh
# Opens generated libraries of 1,000 and 5,000 movies with 500 events each,
# three times, and prints the runs and their medians.
#   bench/library/bench_openlibrary.sh <build folder>
set -eu
build=${1:-build}
program="$build/bench/bench_openlibrary"
work=$(mktemp -d "${XDG_RUNTIME_DIR:-$HOME}/openlibrary.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
ffmpeg -v error -y -f lavfi -i testsrc=size=64x36:rate=10 -t 0.5 -pix_fmt yuv420p "$work/tiny.mp4"
for movies in 1000 5000; do
    "$program" generate "$work/lib$movies" "$movies" 500 "$work/tiny.mp4"
    # The first opening makes the thumbnails; the measured ones find them.
    "$program" open "$work/lib$movies" > /dev/null
    for run in 1 2 3; do
        "$program" open "$work/lib$movies"
    done | tee "$work/runs$movies"
    for field in opened_ms loaded_ms peak_kb; do
        median=$(sed -n "s/.*$field=\([0-9-]*\).*/\1/p" "$work/runs$movies" | sort -n | sed -n 2p)
        echo "movies=$movies median $field=$median"
    done
done
