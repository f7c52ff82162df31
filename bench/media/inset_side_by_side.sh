#!/usr/bin/env bash
# The inset movie generator side by side with its peers, each run alternately;
# prints the median wall time of each and their ratio.
#  - movie: a 60 s 1080p30 H.264 movie with sound and one 308 x 376 picture a
#    second pasted at (20, 20) at opacity 204/255, against ffmpeg's overlay
#    filter on the same pictures with the same encoder settings (libx264,
#    same preset and constant rate factor), sound copied;
#  - package: the zip package of a large movie and 240 pictures, against the
#    zip program at the same deflate level (6, zlib's default).
#
#   bench/media/inset_side_by_side.sh <build dir> [package GB] [rounds]
set -euo pipefail

build="$(cd "${1:?build dir}" && pwd)"
gigabytes="${2:-2}"
rounds="${3:-3}"
tool="$build/bench/inset_bench"
preset=veryfast  # Compose::Renderer::kPreset
quality=20       # Compose::Renderer::kQuality

. "$(dirname "${BASH_SOURCE[0]}")/side_by_side_common.sh" inset-bench
data="$XDG_DATA_HOME/mirrowscape-bench"
pictures="$data/MapImages"
mkdir -p "$pictures"
report() { # label ours theirs
  awk -v l="$1" -v e="$2" -v f="$3" 'BEGIN { printf "%s: generator median %d ms; peer %d ms (ratio %.2f)\n", l, e, f, e / f }'
}

make_pictures() { # count
  rm -f "$pictures"/*
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=s=308x376:r=1:d=$1,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X,250),255,0)'" \
    -start_number 0 "$pictures/insetImage%06d.png"
}

echo "movie: 60 s of 1080p30 ..."
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=60" -f lavfi -i "sine=frequency=440:duration=60" \
  -c:v libx264 -preset ultrafast -crf 18 -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/movie.mov"
make_pictures 60
ours=() theirs=()
for _ in $(seq 1 "$rounds"); do
  t0=$(now)
  "$tool" movie "$work/movie.mov" 60000 > "$work/ours.txt"
  t1=$(now)
  ffmpeg -nostdin -v error -y -i "$work/movie.mov" -framerate 1 -start_number 0 -i "$pictures/insetImage%06d.png" \
    -filter_complex "[1:v]format=rgba,colorchannelmixer=aa=0.8[inset];[0:v][inset]overlay=20:20:eof_action=repeat:format=auto[v]" \
    -map "[v]" -map 0:a -c:v libx264 -preset "$preset" -crf "$quality" -pix_fmt yuv420p -c:a copy "$work/peer.mov"
  sync "$work/peer.mov"
  t2=$(now)
  ours+=($(( (t1 - t0) / 1000000 )))
  theirs+=($(( (t2 - t1) / 1000000 )))
done
echo "generator: $(cat "$work/ours.txt")"
report "inset movie" "$(median "${ours[@]}")" "$(median "${theirs[@]}")"

echo "package: a ${gigabytes} GB movie and 240 pictures ..."
make_pictures 240
piece="$work/piece.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=30,noise=alls=30:allf=t+u" \
  -c:v libx264 -preset ultrafast -b:v 45M -maxrate 45M -bufsize 90M -g 30 -pix_fmt yuv420p "$piece"
piece_bytes=$(stat -c %s "$piece")
copies=$(( (gigabytes * 1024 * 1024 * 1024 + piece_bytes - 1) / piece_bytes ))
: > "$work/list.txt"
for _ in $(seq 1 "$copies"); do echo "file 'piece.mp4'" >> "$work/list.txt"; done
ffmpeg -nostdin -v error -y -f concat -safe 0 -i "$work/list.txt" -c copy "$work/big.mov"
rm -f "$piece" "$work/movie.mov" "$work/peer.mov"
echo "source: $(du -h "$work/big.mov" | cut -f1)"
# The zip program gets the same entries: the manifest, the movie as main.MOV
# and the pictures under mapImages/.
mkdir -p "$work/zip"
ln -sf "$work/big.mov" "$work/zip/main.MOV"
ln -sfn "$pictures" "$work/zip/mapImages"
ours=() theirs=()
for _ in $(seq 1 "$rounds"); do
  sync
  t0=$(now)
  "$tool" package "$work/big.mov" > "$work/ours.txt"
  t1=$(now)
  ours+=($(( (t1 - t0) / 1000000 )))
  cp "$data/insetFilesManifest.xml" "$work/zip/"
  rm -f "$work/peer.zip"
  sync
  t2=$(now)
  (cd "$work/zip" && zip -q -6 "$work/peer.zip" insetFilesManifest.xml main.MOV mapImages/*.png)
  sync "$work/peer.zip"
  t3=$(now)
  theirs+=($(( (t3 - t2) / 1000000 )))
done
echo "generator: $(cat "$work/ours.txt")"
report "package" "$(median "${ours[@]}")" "$(median "${theirs[@]}")"
