#!/usr/bin/env bash
# Times the GPS readers side by side with gpsbabel on an hour-long 10 Hz NMEA
# log and a 100,000-point GPX file: median wall time of several runs and the
# peak resident memory (the two programs take turns, so both see the same
# machine load), for
#   gps_readfile X nmea    vs  gpsbabel -i nmea -f X -o gpx -F /dev/null
#   gps_readfile X gpx     vs  gpsbabel -i gpx  -f X -o gpx -F /dev/null
# Usage: bench/compare-gpsbabel.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
reader="$build/bench/gps_readfile"
[ -x "$reader" ] || { echo "build the gps_readfile target first ($reader)" >&2; exit 1; }
command -v gpsbabel >/dev/null || { echo "gpsbabel is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/gpsbench.XXXXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/gps/make_gps_files.py" "$work"

# One timed run: appends the wall seconds to the named array and keeps the
# peak KiB in the named variable.
run_once() {
  local -n times_ref=$1 peak_ref=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
  local out
  out="$(tail -n 1 "$work/time.txt")"
  times_ref+=("${out% *}")
  (( ${out#* } > peak_ref )) && peak_ref=${out#* }
  return 0
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

row() {
  local name="$1" file="$2" format="$3"
  local size i ours=() theirs=() om=0 tm=0
  size=$(stat -c %s "$file")
  for ((i = 0; i < runs; i++)); do
    run_once ours om "$reader" "$file" "$format"
    run_once theirs tm gpsbabel -i "$format" -f "$file" -o gpx -F /dev/null
  done
  local ot tt
  ot="$(median "${ours[@]}")"
  tt="$(median "${theirs[@]}")"
  awk -v n="$name" -v s="$size" -v ot="$ot" -v om="$om" -v tt="$tt" -v tm="$tm" 'BEGIN {
    printf "%-5s %7.1f MB  ours %6.3f s %7.1f MB   gpsbabel %6.3f s %7.1f MB   ours/gpsbabel %4.2f   ours peak/file %4.2f\n",
      n, s/1e6, ot, om/1024, tt, tm/1024, (tt > 0 ? ot/tt : 0), om*1024/s }'
}

"$reader" "$work/drive.nmea" nmea
"$reader" "$work/drive.gpx" gpx
echo "median of $runs runs; goals: nmea ours/gpsbabel <= 0.20, gpx <= 0.33 with peak/file < 2"
row nmea "$work/drive.nmea" nmea
row gpx "$work/drive.gpx" gpx
