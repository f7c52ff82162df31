#!/usr/bin/env bash
# The engine's side-by-side benchmarks, as run on the bench farm:
#  - thumbnails of 50 1080p H.264 movies at 160x90 against ffmpegthumbnailer
#    (key frame every second, as cameras record), and of 20 movies with
#    ffmpeg's default key-frame distance;
#  - a 30 s and a 10-minute clip of a 4 GB 1080p movie against
#    "ffmpeg -ss S -to E -c copy";
#  - playback: decoding, paused seeks, real time and sound with picture
#    against the ffmpeg program (playback_side_by_side.sh).
#   bench/engine/farm-bench.sh <build dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build dir}"
"$here/thumbnail_side_by_side.sh" "$build" 50 30 3
"$here/thumbnail_side_by_side.sh" "$build" 20 250 3
"$here/clip_side_by_side.sh" "$build" 4 3
"$here/playback_side_by_side.sh" "$build" 50 60
