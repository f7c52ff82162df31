#!/usr/bin/env bash
# Clips of a large 1080p H.264 movie written by the engine (reelvane_clip)
# and by "ffmpeg -ss S -to E -c copy", each run alternately; prints the
# median wall time of each and their ratio, for a 30 s and a 10-minute clip.
# The engine flushes the finished clip to disk before it reports it done
# (it is written atomically through QSaveFile); ffmpeg does not, so ffmpeg is
# also timed followed by "sync <clip>", which gives the same guarantee.
#
#   bench/engine/clip_side_by_side.sh <build dir> [source GB] [rounds]
#
# The source (default 4 GB) is made once per run: 30 s of 1080p at about
# 45 Mbit/s with sound, copied end to end until it reaches the size.
set -euo pipefail

build="$(cd "${1:?build dir}" && pwd)"
gigabytes="${2:-4}"
rounds="${3:-3}"
engine="$build/lib/libreelvane.so"
tool="$build/bench/reelvane_clip"

work="$(mktemp -d "${TMPDIR:-/tmp}/reelvane-clipbench.XXXXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

echo "making a ${gigabytes} GB source ..."
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=30,noise=alls=30:allf=t+u" \
  -f lavfi -i "sine=frequency=440:duration=30" \
  -c:v libx264 -preset ultrafast -b:v 45M -maxrate 45M -bufsize 90M -g 30 -pix_fmt yuv420p \
  -c:a aac -shortest -threads 4 "$work/piece.mp4"
piece_bytes=$(stat -c %s "$work/piece.mp4")
copies=$(( (gigabytes * 1024 * 1024 * 1024 + piece_bytes - 1) / piece_bytes ))
: > "$work/list.txt"
for _ in $(seq 1 "$copies"); do echo "file 'piece.mp4'" >> "$work/list.txt"; done
ffmpeg -nostdin -v error -y -f concat -safe 0 -i "$work/list.txt" -c copy "$work/source.mp4"
rm -f "$work/piece.mp4"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/source.mp4")
echo "source: $(du -h "$work/source.mp4" | cut -f1), ${length%.*} s"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

bench_clip() { # label start end
  local label="$1" start="$2" end="$3" e=() f=() s=()
  for _ in $(seq 1 "$rounds"); do
    rm -f "$work/e.mp4" "$work/f.mp4"
    local t0 t1 t1b t2 t3
    sync
    t0=$(now)
    "$tool" "$engine" "$work/source.mp4" "$work/e.mp4" "$start" "$end" > "$work/e.txt"
    t1=$(now)
    sync
    t1b=$(now)
    ffmpeg -nostdin -v error -y -ss "$start" -to "$end" -i "$work/source.mp4" -c copy "$work/f.mp4"
    t2=$(now)
    sync "$work/f.mp4"
    t3=$(now)
    e+=($(( (t1 - t0) / 1000000 )))
    f+=($(( (t2 - t1b) / 1000000 )))
    s+=($(( (t3 - t1b) / 1000000 )))
  done
  local me mf ms
  me=$(median "${e[@]}")
  mf=$(median "${f[@]}")
  ms=$(median "${s[@]}")
  echo "$label: $(cat "$work/e.txt")"
  awk -v l="$label" -v e="$me" -v f="$mf" -v s="$ms" 'BEGIN {
    printf "%s: engine median %d ms; ffmpeg %d ms (ratio %.2f); ffmpeg + sync %d ms (ratio %.2f)\n", l, e, f, e / f, s, e / s }'
}

mid=$(( ${length%.*} / 2 ))
bench_clip "30 s clip" "$mid" "$(( mid + 30 ))"
bench_clip "10-minute clip" 20 620
