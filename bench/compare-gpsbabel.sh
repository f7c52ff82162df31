#!/usr/bin/env bash
# Times the GPS readers side by side with gpsbabel on an hour-long 10 Hz NMEA
# log and a 100,000-point GPX file: median wall time of several runs and the
# peak resident memory, for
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

# Prints "<median seconds> <peak KiB>" for the command.
measure() {
  local times=() peak=0 i out
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
    out="$(tail -n 1 "$work/time.txt")"
    times+=("${out% *}")
    (( ${out#* } > peak )) && peak=${out#* }
  done
  local median
  median="$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
  echo "$median $peak"
}

row() {
  local name="$1" file="$2" format="$3"
  local size ours theirs
  size=$(stat -c %s "$file")
  read -r ot om <<<"$(measure "$reader" "$file" "$format")"
  read -r tt tm <<<"$(measure gpsbabel -i "$format" -f "$file" -o gpx -F /dev/null)"
  awk -v n="$name" -v s="$size" -v ot="$ot" -v om="$om" -v tt="$tt" -v tm="$tm" 'BEGIN {
    printf "%-5s %7.1f MB  ours %6.3f s %7.1f MB   gpsbabel %6.3f s %7.1f MB   speed-up %5.2fx   ours peak/file %4.2f\n",
      n, s/1e6, ot, om/1024, tt, tm/1024, (ot > 0 ? tt/ot : 0), om*1024/s }'
}

"$reader" "$work/drive.nmea" nmea
"$reader" "$work/drive.gpx" gpx
echo "median of $runs runs"
row nmea "$work/drive.nmea" nmea
row gpx "$work/drive.gpx" gpx
