#!/usr/bin/env bash
# The whole inset movie (pictures of the fixes drawn, pasted and encoded, the
# text tracks copied) of a 60 s 1280 x 720 30 fps movie with sound and a 1 Hz
# track at the default 4 pictures a second, against a plain ffmpeg encode of
# the same movie with the same encoder settings (libx264, same preset and
# constant rate factor, sound copied). Runs alternately; prints the median
# wall time of each, their ratio and the machine's load.
#
#   bench/media/inset_movie_vs_encode.sh <build dir> [rounds] [hertz]
set -euo pipefail

build="$(cd "${1:?build dir}" && pwd)"
rounds="${2:-3}"
hertz="${3:-1}"
tool="$build/bench/inset_bench"
preset=veryfast  # Compose::Renderer::kPreset
quality=20       # Compose::Renderer::kQuality

. "$(dirname "${BASH_SOURCE[0]}")/side_by_side_common.sh" inset-encode
export QT_QPA_PLATFORM=offscreen

echo "movie: 60 s of 720p30 ..."
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1280x720:r=30:d=60" -f lavfi -i "sine=frequency=440:duration=60" \
  -c:v libx264 -preset ultrafast -crf 18 -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/movie.mov"
ours=() theirs=()
for _ in $(seq 1 "$rounds"); do
  t0=$(now)
  "$tool" track "$work/movie.mov" 60000 "$hertz" > "$work/ours.txt"
  t1=$(now)
  ffmpeg -nostdin -v error -y -i "$work/movie.mov" -map 0:v -map 0:a -c:v libx264 -preset "$preset" -crf "$quality" \
    -pix_fmt yuv420p -c:a copy "$work/peer.mov"
  sync "$work/peer.mov"
  t2=$(now)
  ours+=($(( (t1 - t0) / 1000000 )))
  theirs+=($(( (t2 - t1) / 1000000 )))
done
echo "generator: $(cat "$work/ours.txt")"
echo "pictures drawn: $(ls "$XDG_DATA_HOME"/mirrowscape-bench/MapImages/*.png | wc -l)"
awk -v e="$(median "${ours[@]}")" -v f="$(median "${theirs[@]}")" \
  'BEGIN { printf "inset movie: generator median %d ms; plain encode %d ms (ratio %.2f)\n", e, f, e / f }'
echo "load: $(cat /proc/loadavg)"
