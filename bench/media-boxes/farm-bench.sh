#!/usr/bin/env bash
# Side by side: a 1-hour 1 Hz GPS text track written into a 4 GB MP4 by the
# box layer (in place) and by an ffmpeg stream-copy remux that adds the same
# track. Also a 1-hour movie of a tenth of the size, to show the in-place
# write does not depend on the movie's size.
#   bench/media-boxes/farm-bench.sh <build dir> <work dir with ~10 GB free>
set -euo pipefail
build=$(realpath "${1:?build dir}")
work=${2:?work dir}
mkdir -p "$work"
cd "$work"

segment() { # name bitrate
  [ -f "$1" ] || ffmpeg -v error -y -f lavfi -i "testsrc2=s=1280x720:r=30,noise=alls=40:allf=t" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 10 -c:v libx264 -preset ultrafast \
    -b:v "$2" -maxrate "$2" -bufsize 4M -g 30 -c:a aac -b:a 128k -threads 4 "$1"
}
hour() { # segment output
  [ -f "$2" ] && return
  : > list.txt
  for _ in $(seq 360); do echo "file '$1'" >> list.txt; done
  ffmpeg -v error -y -f concat -safe 0 -i list.txt -c copy "$2"
}
segment seg-big.mp4 9500k
segment seg-small.mp4 900k
hour seg-big.mp4 hour-4GB.mp4
hour seg-small.mp4 hour-400MB.mp4
ls -l hour-4GB.mp4 hour-400MB.mp4

# The same track as subtitles: one cue a second.
python3 - <<'PY'
with open("gps.srt", "w") as f:
    for i in range(3600):
        def t(s): return "%02d:%02d:%02d,000" % (s // 3600, s // 60 % 60, s % 60)
        f.write("%d\n%s --> %s\n$GPRMC,%06d.00,A,4717.1,N,00833.9,E,12.5,90.0,121226,,,A*00\n\n" % (i + 1, t(i), t(i + 1), i))
PY

echo "== box layer, in place (median of 5)"
"$build/bench/bm_media_boxes" --movie="$PWD/hour-4GB.mp4" --movie="$PWD/hour-400MB.mp4" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

echo "== ffmpeg stream-copy remux adding the track (3 runs)"
for run in 1 2 3; do
  /usr/bin/time -f "remux run $run: %e s wall" \
    ffmpeg -v error -y -i hour-4GB.mp4 -i gps.srt -map 0 -map 1 -c copy -c:s mov_text remux.mp4
  rm -f remux.mp4
done
