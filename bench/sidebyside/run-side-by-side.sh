#!/usr/bin/env bash
# The user's roads measured side by side on this tree and on an earlier
# commit (README.md beside this file says more):
#   card         a camera card of 4K movies (100, or SBS_CARD_MOVIES) listed
#                with every picture: time to settle, peak RSS
#   library100   a library of 100 4K movies started the first time: time
#                until the grid shows every picture, RSS settled 3 s later
#   library1000  a library of 1,000 movies restarted: the same figures
#   import       an import of 30 4K movies from the fake camera: time, RSS
#                5 s after it ended
#   playback     a 4K movie: decoding speed of the playback core in a process
#                with the engine started; peak RSS of the program playing it
#   editor       the GPS editor on a movie with a one-hour 10 Hz track: time
#                until it shows the track, RSS 5 s after it closed
#   upload       1 GiB uploaded on loopback by the program's video client:
#                throughput
# The earlier commit is built in a git worktree beside this tree (made once,
# reused), both with the same options and ccache; each tree's program and
# engine are driven by the drivers of this tree (drivers.cmake). The roads run
# in rounds, each road on this tree then on the other; the movies are made
# once with the ffmpeg program into a fixtures folder. Not part of ctest: run
# on demand.
#   bench/sidebyside/run-side-by-side.sh [REV]   (default: the merge-base of HEAD and main)
# Environment:
#   SBS_ROADS     the roads to run (default: all of the above)
#   SBS_ROUNDS    rounds (default 2)
#   SBS_CARD_MOVIES the movies on the camera card of the card road (default 100)
#   SBS_BASE_TREE the worktree of REV (default ../<this tree's folder>-base-<rev>)
#   SBS_BUILD     the build folder's name in each tree (default build-sidebyside)
#   SBS_JOBS      build jobs (default 4)
#   SBS_NO_BUILD  when set, the builds are used as they are
#   SBS_FIXTURES  the fixtures folder (default ~/.cache/mirrowscape-sidebyside)
#   BENCH_DISPLAY an X display for the program (default: offscreen)
set -euo pipefail
# Read whole before it runs: an edit of this file meanwhile does not change a
# run.
{
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(git -C "$here" rev-parse --show-toplevel)"
mainRef=main
git -C "$tree" rev-parse -q --verify "$mainRef^{commit}" > /dev/null || mainRef=origin/main
rev="$(git -C "$tree" rev-parse --short "${1:-$(git -C "$tree" merge-base HEAD "$mainRef")}^{commit}")"
base="${SBS_BASE_TREE:-$(dirname "$tree")/$(basename "$tree")-base-$rev}"
buildName="${SBS_BUILD:-build-sidebyside}"
rounds="${SBS_ROUNDS:-2}"
cardMovies="${SBS_CARD_MOVIES:-100}"
[[ "$cardMovies" =~ ^[1-9][0-9]{0,3}$ ]] || { echo "SBS_CARD_MOVIES: a count from 1 to 9999, not \"$cardMovies\"" >&2; exit 2; }
roads=" ${SBS_ROADS:-card library100 library1000 import playback editor upload} "
road() { [[ "$roads" == *" $1 "* ]]; }
source "$here/../support/account.sh"
source "$here/../support/movies.sh"

say() { echo "[$(date +%H:%M:%S) load $(cut -d' ' -f1 /proc/loadavg)] $*" >&2; }
loads=()
noteLoad() { loads+=("$(cut -d' ' -f1 /proc/loadavg)"); }

# The worktree of the earlier commit.
if [ ! -e "$base/.git" ]; then
  say "making the worktree $base at $rev"
  git -C "$tree" worktree add --detach "$base" "$rev" >&2
elif [ "$(git -C "$base" rev-parse --short HEAD)" != "$rev" ]; then
  echo "$base holds $(git -C "$base" rev-parse --short HEAD), not $rev: name another with SBS_BASE_TREE" >&2
  exit 1
fi

declare -A build=([A]="$tree/$buildName" [B]="$base/$buildName")
declare -A label=([A]="this tree ($(git -C "$tree" rev-parse --short HEAD))" [B]="$rev")
if [ -z "${SBS_NO_BUILD:-}" ]; then
  for side in A B; do
    source="$(dirname "${build[$side]}")"
    say "building ${label[$side]} in ${build[$side]}"
    mkdir -p "${build[$side]}"
    (
      export CCACHE_BASEDIR="$source" CCACHE_NOHASHDIR=1
      cmake -S "$source" -B "${build[$side]}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_PROJECT_Mirrowscape_INCLUDE="$here/drivers.cmake" > /dev/null
      cmake --build "${build[$side]}" -j "${SBS_JOBS:-4}" --target reelvane sbs_pictures sbs_memory sbs_upload sbs_decode
    ) > "${build[$side]}/sidebyside-build.log" 2>&1 || { tail -40 "${build[$side]}/sidebyside-build.log" >&2; say "the build of ${label[$side]} failed"; exit 1; }
  done
fi

fixtures="${SBS_FIXTURES:-${XDG_CACHE_HOME:-$HOME/.cache}/mirrowscape-sidebyside}"
mkdir -p "$fixtures"
if road card || road library100; then bench_movie "$fixtures" 4k-2s.MOV 3840x2160 2; fi
if road library1000; then bench_movie "$fixtures" small-2s.MOV 320x180 2; fi
if road playback || road editor; then
  bench_movie "$fixtures" 4k.MOV 3840x2160 15
  bench_track_movie "$fixtures" track-4k.MOV 4k.MOV
fi
if road import && [ "$(find "$fixtures/import-card" -name 'MOV*.MOV' 2> /dev/null | wc -l)" != 30 ]; then
  bench_movie "$fixtures" card-4k.MOV 3840x2160 3 -movflags +faststart -metadata comment=COPY000000
  rm -rf "$fixtures/import-card"
  mkdir -p "$fixtures/import-card.tmp"
  bench_card_copies "$fixtures/card-4k.MOV" "$fixtures/import-card.tmp" 30
  mv "$fixtures/import-card.tmp" "$fixtures/import-card"
fi
if road upload && [ ! -s "$fixtures/upload-1GiB.bin" ]; then
  dd if=/dev/zero of="$fixtures/upload-1GiB.tmp" bs=1M count=1024 status=none
  mv "$fixtures/upload-1GiB.tmp" "$fixtures/upload-1GiB.bin"
fi

# In the fixtures folder: the accounts hard-link its movies.
work="$(mktemp -d "$fixtures/run.XXXXXX")"
server=""
finish() {
  # The site runs in a child of the shell that started it.
  if [ -n "$server" ]; then pkill -P "$server" 2> /dev/null || true; wait "$server" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT
trap exit INT TERM

# drive SIDE DIR VOLUMES DRIVER ARGS...: one run of a driver of SIDE's build
# in the account DIR; prints its standard output.
drive() {
  local side="$1" dir="$2" volumes="$3" driver="$4"
  shift 4
  bench_in "$dir" "$volumes" timeout -k 10 2400 "${build[$side]}/sidebyside/$driver" "$@" 2>> "$dir/log.txt" || true
}
field() { sed -n "s/.*\b$1=\([-0-9.]*\).*/\1/p" <<< "$2" | tail -1; }

declare -A values
# keep SIDE FIGURE VALUE [SCALE]: one run's value (divided by SCALE).
keep() {
  [[ "${3:-}" =~ ^[0-9.]+$ ]] || { say "${label[$1]}: no $2"; return 0; }
  values["$1|$2"]+=" $(awk -v v="$3" -v s="${4:-1}" 'BEGIN { printf "%.1f", v / s }')"
}

# keepAll SIDE OUTPUT [FIGURE FIELD SCALE]...: figures from a run's fields.
keepAll() {
  local side="$1" out="$2"
  shift 2
  while (( $# >= 3 )); do
    keep "$side" "$1" "$(field "$2" "$out")" "$3"
    shift 3
  done
}

# An account with a camera card in its fake volumes; the card's movies go
# into DIR/volumes/CAM/DCIM/100MEDIA.
cameraAccount() { # DIR
  bench_account "$1" "$1/library"
  bench_card "$1/volumes/CAM"
}

library() { # DIR COUNT MOVIE
  bench_account "$1" "$1/library"
  for i in $(seq -w 1 "$2"); do ln "$3" "$1/library/M$i.MOV"; done
}

card() {
  local side="$1" dir="$work/card-$1"
  cameraAccount "$dir"
  for i in $(seq -w 1 "$cardMovies"); do ln "$fixtures/4k-2s.MOV" "$dir/volumes/CAM/DCIM/100MEDIA/MOV$i.MOV"; done
  keepAll "$side" "$(drive "$side" "$dir" "$dir/volumes" sbs_pictures camera "$cardMovies")" \
    card_s ready_ms 1000 card_peak_mb hwm_kb 1024
  rm -rf "$dir"
}

library100() {
  local side="$1" dir="$work/lib100-$1"
  library "$dir" 100 "$fixtures/4k-2s.MOV"
  keepAll "$side" "$(drive "$side" "$dir" "" sbs_pictures library 100)" \
    lib100_s ready_ms 1000 lib100_rss_mb settled_rss_kb 1024
  rm -rf "$dir"
}

# The library of 1,000 is made by a first start of each build, once.
library1000() {
  local side="$1" dir="$work/lib1000-$1"
  if [ ! -d "$dir" ]; then
    say "${label[$side]}: first start of the library of 1,000 (not measured)"
    library "$dir" 1000 "$fixtures/small-2s.MOV"
    drive "$side" "$dir" "" sbs_pictures library 1000 > /dev/null
  fi
  keepAll "$side" "$(drive "$side" "$dir" "" sbs_pictures library 1000)" \
    lib1000_s ready_ms 1000 lib1000_rss_mb settled_rss_kb 1024
}

import() {
  local side="$1" dir="$work/import-$1"
  cameraAccount "$dir"
  cp "$fixtures"/import-card/MOV*.MOV "$dir/volumes/CAM/DCIM/100MEDIA/"
  keepAll "$side" "$(drive "$side" "$dir" "$dir/volumes" sbs_memory camera 30)" \
    import_s import_ms 1000 import_rss_mb import_back_kb 1024
  rm -rf "$dir"
}

# The player and the GPS editor: one run of the program on a library of a 4K
# movie and the same movie with a one-hour track; it plays the grid's first
# movie, then opens the editor on the track.
player() {
  local side="$1" dir="$work/player-$1" out
  bench_account "$dir" "$dir/library"
  ln "$fixtures/4k.MOV" "$dir/library/M1.MOV"
  ln "$fixtures/track-4k.MOV" "$dir/library/TRACK.MOV"
  out="$(drive "$side" "$dir" "" sbs_memory library 2 1)"
  if road editor; then keepAll "$side" "$out" editor_s editor_shown_ms 1000 editor_rss_mb editor_back_kb 1024; fi
  if road playback; then
    keepAll "$side" "$out" play_peak_mb play1_peak_kb 1024
    out="$(SBS_ENGINE="${build[$side]}/lib/libreelvane.so" drive "$side" "$dir" "" sbs_decode decode "$fixtures/4k.MOV")"
    # "decode: 7.512 s, 450 pictures"
    local seconds pictures
    read -r seconds pictures <<< "$(sed -n 's/^decode: \([0-9.]*\) s, \([0-9]*\) pictures$/\1 \2/p' <<< "$out")"
    keep "$side" decode_fps "${pictures:-}" "${seconds:-1}"
  fi
  rm -rf "$dir"
}

if road upload; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null
  # One site for both: this tree's fake site, whose feed discards the body.
  bench_account "$work/site" "$work/site/library"
  bench_in "$work/site" "" timeout 7200 "${build[A]}/sidebyside/sbs_upload" serve "$work/addresses" "$work/cert.pem" \
    "$work/key.pem" > /dev/null 2>&1 &
  server=$!
  for _ in $(seq 1 100); do [ -f "$work/addresses" ] && [ "$(wc -l < "$work/addresses")" -ge 2 ] && break; sleep 0.1; done
  site="$(sed -n 1p "$work/addresses")"
fi
upload() {
  local side="$1" dir="$work/upload-$1" out
  bench_account "$dir" "$dir/library"
  # From the page cache for both: the first reader after the other roads
  # would read it from the disk.
  cat "$fixtures/upload-1GiB.bin" > /dev/null
  out="$(drive "$side" "$dir" "" sbs_upload upload "$site" "$fixtures/upload-1GiB.bin")"
  keep "$side" upload_mbs "$(sed -n 's/.* \([0-9.]*\) MB\/s;.*the site named the video$/\1/p' <<< "$out")"
  rm -rf "$dir"
}

say "roads:$roads$rounds rounds, ${label[A]} (A) against ${label[B]} (B)"
for round in $(seq 1 "$rounds"); do
  for name in card library100 library1000 import player upload; do
    if [ "$name" = player ]; then road playback || road editor || continue; else road "$name" || continue; fi
    for side in A B; do
      say "round $round: $name on ${label[$side]}"
      noteLoad
      "$name" "$side"
    done
  done
done

# The table: the median of each side's runs, their ratio A/B, and the spread
# (lowest to highest run).
stats() { # VALUES -> "median min max count"
  tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
    if (!NR) { print "- - - 0"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f %d\n", m, v[1], v[NR], NR }'
}
row() { # ROAD FIGURE WHAT
  local a b
  read -r -a a <<< "$(stats "${values[A|$2]:-}")"
  read -r -a b <<< "$(stats "${values[B|$2]:-}")"
  local ratio="-"
  [[ "${b[0]}" =~ ^[0-9.]+$ && "${a[0]}" =~ ^[0-9.]+$ ]] && [ "${b[0]}" != 0.0 ] \
    && ratio="$(awk -v a="${a[0]}" -v b="${b[0]}" 'BEGIN { printf "%.2f", a / b }')"
  printf '| %-11s | %-26s | %9s | %9s | %5s | %-13s | %-13s | %3s |\n' "$1" "$3" "${a[0]}" "${b[0]}" "$ratio" \
    "${a[1]}-${a[2]}" "${b[1]}-${b[2]}" "${a[3]}/${b[3]}"
}
echo "A: ${label[A]}   B: ${label[B]}   $rounds rounds, medians; ratio A/B; spread: lowest-highest run"
if road card; then echo "card: $cardMovies movies"; fi
echo "load average (1 min) at the runs' starts: $(printf '%s\n' "${loads[@]}" | sort -g | sed -n '1p;$p' | paste -sd-) on $(nproc) cores"
echo "| road        | figure                     |         A |         B |   A/B | spread A      | spread B      | n   |"
echo "|-------------|----------------------------|-----------|-----------|-------|---------------|---------------|-----|"
while read -r name figure what; do
  if road "$name"; then row "$name" "$figure" "$what"; fi
done << 'ROWS'
card card_s time to settle (s)
card card_peak_mb peak RSS (MB)
library100 lib100_s first start: grid (s)
library100 lib100_rss_mb RSS settled (MB)
library1000 lib1000_s restart: grid (s)
library1000 lib1000_rss_mb RSS settled (MB)
import import_s import of 30 (s)
import import_rss_mb RSS after (MB)
playback decode_fps decode (pictures/s)
playback play_peak_mb peak RSS playing (MB)
editor editor_s time to the track (s)
editor editor_rss_mb RSS after closing (MB)
upload upload_mbs 1 GiB upload (MB/s)
ROWS
exit
}
