#!/usr/bin/env bash
# Resident memory of the program after the work that needed it, for a library
# of 4K movies (3840x2160 H.264, 30 fps, 15 s, a key frame each second) side
# by side with the same library of small movies (320x180):
#  - RSS0: the grid idle 5 s after a restart of a library of N movies
#    (default 40; one of them, TRACK, has a one-hour 10 Hz GPS track);
#  - the peak while the first movie plays, and RSS back at the grid 5 s after;
#  - the same for the fifth of five movies played in turn;
#  - RSS 5 s after "Align GPS Data" was opened on TRACK and closed, after
#    each of three rounds (MW_MEMORY_EDITS);
#  - RSS 5 s after an import of M movies (default 100, 3 s each) from a fake
#    camera card ended, and RSS0 of a restart of the library it made;
#  - "Get Info" on the first movie with its thumbnail picker: the peak from
#    the command until it was open and idle for 10 s, and RSS then; the peak
#    while the picker's slider is dragged over the movie; and RSS 5 s after
#    the dialog closed (part "picker", a start of its own).
# Goals: back at the grid at most RSS0 + 100 MB; the peak while a 4K movie
# plays at most RSS0 + 450 MB; after the import at most the restart + 100 MB;
# the picker open, idle and dragged at most RSS0 + 150 MB.
# The program (ui_memory_bench) runs offscreen, or on the X display named by
# BENCH_DISPLAY (e.g. BENCH_DISPLAY=:92 with an Xvfb there). The movies are
# made once with ffmpeg and kept in MW_MEMORY_FIXTURES (default
# ${TMPDIR:-/tmp}/ui-memory-fixtures). MW_MEMORY_PARTS picks parts out of
# "library import picker" and MW_MEMORY_KINDS out of "4k small" (all by default).
# MW_MEMORY_EDITS sets the rounds of the GPS editor (default 3).
# With each figure of memory back at the grid, a line on stderr tells where
# the resident memory is (kB): the main heap, the heaps of other threads,
# other anonymous mappings, mapped files, and what the C library counts as
# in use in its heaps and as its own mappings (heaps much larger than what is
# in use: memory freed but kept by the heaps of threads that have ended).
# Not part of ctest: run on demand.
#   bench/ui-memory/run-memory-bench.sh [BUILD_DIR] [N] [M]
set -euo pipefail
build="${1:-build}"
count="${2:-40}"
imported="${3:-100}"
edits="${MW_MEMORY_EDITS:-3}"
bench="$(cd "$build" && pwd)/bench/ui_memory_bench"
[ -x "$bench" ] || { echo "missing $bench (build the ui_memory_bench target)" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/account.sh"

fixtures="${MW_MEMORY_FIXTURES:-${TMPDIR:-/tmp}/ui-memory-fixtures}"
mkdir -p "$fixtures"
source "$here/../support/movies.sh"
bench_movie "$fixtures" 4k.MOV 3840x2160 15
bench_movie "$fixtures" small.MOV 320x180 15
# The movies of the card: each a copy with a number of its own in its
# comment, at the front of the file, so that no two have one signature.
bench_movie "$fixtures" card-4k.MOV 3840x2160 3 -movflags +faststart -metadata comment=COPY000000
bench_movie "$fixtures" card-small.MOV 320x180 3 -movflags +faststart -metadata comment=COPY000000
for kind in 4k small; do
  bench_track_movie "$fixtures" "track-$kind.MOV" "$kind.MOV"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/memorybench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# run DIR VOLUMES ARGS...: one start of the program; prints its figures.
run() {
  local dir="$1" volumes="$2"
  shift 2
  bench_in "$dir" "$volumes" timeout -k 10 1800 "$bench" "$@" 2>> "$dir/log.txt" | grep '^memory:' \
    | sed 's/^memory: //' || true
  grep '^ui_memory_bench:' "$dir/log.txt" | tail -1 >&2 || true
}
declare -A figure
take() { # KIND LINES
  local kind="$1" line
  while read -r line; do
    # Where the memory is (kB), for the reader: not a figure of the table.
    if [[ "$line" == breakdown* ]]; then echo "$kind ${line#breakdown }" >&2; continue; fi
    [ -n "$line" ] && figure["$kind.${line%%=*}"]="${line#*=}"
  done <<< "$2"
}

parts=" ${MW_MEMORY_PARTS:-library import picker} "
for kind in ${MW_MEMORY_KINDS:-4k small}; do
  if [[ "$parts" == *" library "* ]]; then
  dir="$work/lib-$kind"
  bench_account "$dir" "$dir/library"
  for i in $(seq -w 1 $((count - 1))); do ln "$fixtures/$kind.MOV" "$dir/library/M$i.MOV"; done
  ln "$fixtures/track-$kind.MOV" "$dir/library/TRACK.MOV"
  echo "library of $count $kind movies: first start" >&2
  run "$dir" "" library "$count" 0 > /dev/null
  echo "library of $count $kind movies: restart, playing and editing" >&2
  take "$kind" "$(run "$dir" "" library "$count" 5 "$edits")"
  rm -rf "$dir"
  fi

  if [[ "$parts" == *" picker "* ]]; then
  dir="$work/picker-$kind"
  bench_account "$dir" "$dir/library"
  for i in $(seq -w 1 "$count"); do ln "$fixtures/$kind.MOV" "$dir/library/M$i.MOV"; done
  echo "library of $count $kind movies: the thumbnail picker open, idle and dragged" >&2
  run "$dir" "" library "$count" 0 > /dev/null
  take "$kind.picker" "$(run "$dir" "" picker "$count")"
  rm -rf "$dir"
  fi

  [[ "$parts" == *" import "* ]] || continue
  dir="$work/card-$kind"
  bench_account "$dir" "$dir/library"
  card="$dir/volumes/CAM"
  bench_card "$card"
  bench_card_copies "$fixtures/card-$kind.MOV" "$card/DCIM/100MEDIA" "$imported"
  echo "import of $imported $kind movies" >&2
  take "$kind" "$(run "$dir" "$dir/volumes" camera "$imported")"
  echo "restart of the imported library" >&2
  rm -rf "$dir/volumes"
  take "$kind.restart" "$(run "$dir" "" library "$imported" 0)"
  rm -rf "$dir"
done

mb() { [[ "${1:-}" =~ ^[0-9]+$ ]] && echo $(( ($1 + 512) / 1024 )) || echo "-"; }
line() { printf '| %-52s | %9s | %9s |\n' "$1" "$(mb "${figure[4k.$2]:-}")" "$(mb "${figure[small.$2]:-}")"; }
echo "| MB                                                   | 4K movies | small     |"
echo "|------------------------------------------------------|-----------|-----------|"
line "RSS0: grid idle after a restart ($count movies)" rss0_kb
line "peak while the first movie plays" play1_peak_kb
line "back at the grid 5 s after one movie" play1_back_kb
line "peak while the fifth of five plays" play5_peak_kb
line "back at the grid 5 s after five movies" play5_back_kb
line "peak with the GPS editor (one-hour track)" editor_peak_kb
line "back at the grid 5 s after the GPS editor closed" editor_back_kb
for round in $(seq 2 "$edits"); do
  line "the same after its round $round" "editor${round}_back_kb"
done
line "card listed ($imported movies)" card_kb
line "peak during the import" import_peak_kb
line "5 s after the import ended" import_back_kb
line "restart of the imported library" restart.rss0_kb
line "picker: RSS0 of its start" picker.rss0_kb
line "picker: peak while Get Info opens and idles 10 s" picker.picker_idle_peak_kb
line "picker: Get Info open and idle 10 s" picker.picker_idle_kb
line "picker: peak while its slider is dragged" picker.picker_peak_kb
line "picker: 5 s after Get Info closed" picker.picker_back_kb
