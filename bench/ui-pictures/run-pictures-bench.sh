#!/usr/bin/env bash
# Resident memory of the program showing its pictures: libraries of N 4K
# movies (3840x2160 H.264, 2 s) and a camera card of N of them, side by side
# with the same N of small movies (320x180). Each case runs the program
# (ui_pictures_bench, offscreen, in a private account) twice: the first
# start makes the stored pictures, the restart reads them. For each run it
# prints the time until the grid (or the camera's list) shows every movie's
# picture, VmRSS and VmHWM at that moment, and VmRSS 3 s later.
# The movies are hard links of one file. Not part of ctest: run on demand.
#   bench/ui-pictures/run-pictures-bench.sh [BUILD_DIR] [N...]   (default 30 120 1000)
#   MW_BENCH_CARD_SIZES="30 120 300" sets the card sizes (default: the N given)
set -euo pipefail
build="${1:-build}"
shift || true
sizes=("$@")
(( ${#sizes[@]} )) || sizes=(30 120 1000)
read -r -a cardSizes <<< "${MW_BENCH_CARD_SIZES:-${sizes[*]}}"
bench="$(cd "$build" && pwd)/bench/ui_pictures_bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/picturesbench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -y -f lavfi -i testsrc2=size=3840x2160:rate=30 -t 2 -c:v libx264 -preset ultrafast -g 15 \
  -pix_fmt yuv420p "$work/4k.MOV"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x180:rate=30 -t 2 -c:v libx264 -pix_fmt yuv420p "$work/small.MOV"

source "$(dirname "$0")/../support/account.sh"

# run ACCOUNT MODE N [VOLUMES]: one start of the program; prints its line.
run() {
  local dir="$1" mode="$2" n="$3" volumes="${4:-}"
  bench_in "$dir" "$volumes" timeout -k 10 900 "$bench" "$mode" "$n" 2> "$dir/log.txt" | grep '^ready_ms=' \
    || echo "ready_ms=failed"
}

field() { sed -n "s/.*$1=\([-0-9a-z]*\).*/\1/p" <<< "$2"; }
mb() { [[ "$1" =~ ^[0-9]+$ ]] && echo $(( ($1 + 512) / 1024 )) || echo "-"; }

row() {
  local what="$1" n="$2" movie="$3" start="$4" line="$5"
  printf '| %-7s | %5s | %-5s | %-7s | %9s | %9s | %9s | %11s |\n' "$what" "$n" "$movie" "$start" \
    "$(field ready_ms "$line")" "$(mb "$(field rss_kb "$line")")" "$(mb "$(field hwm_kb "$line")")" \
    "$(mb "$(field settled_rss_kb "$line")")"
}

echo "| what    |     N | movie | start   |  shown ms | VmRSS MB  | VmHWM MB  | RSS +3 s MB |"
echo "|---------|-------|-------|---------|-----------|-----------|-----------|-------------|"
for n in "${sizes[@]}"; do
  for movie in 4k small; do
    dir="$work/lib-$movie-$n"
    bench_account "$dir" "$dir/library"
    for i in $(seq -w 1 "$n"); do ln "$work/$movie.MOV" "$dir/library/M$i.MOV"; done
    row library "$n" "$movie" first "$(run "$dir" library "$n")"
    row library "$n" "$movie" restart "$(run "$dir" library "$n")"
    rm -rf "$dir"
  done
done
for n in "${cardSizes[@]}"; do
  for movie in 4k small; do
    dir="$work/card-$movie-$n"
    bench_account "$dir" "$dir/library"
    card="$dir/volumes/CAM"
    bench_card "$card"
    for i in $(seq -w 1 "$n"); do ln "$work/$movie.MOV" "$card/DCIM/100MEDIA/MOV$i.MOV"; done
    row camera "$n" "$movie" first "$(run "$dir" camera "$n" "$dir/volumes")"
    row camera "$n" "$movie" restart "$(run "$dir" camera "$n" "$dir/volumes")"
    rm -rf "$dir"
  done
done
