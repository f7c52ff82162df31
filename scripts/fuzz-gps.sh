#!/usr/bin/env bash
# Fuzzes the NMEA and GPX readers with libFuzzer, under the address,
# undefined-behaviour and float-cast-overflow sanitizers. Run by hand, not in
# CI. Every crash, sanitizer report or input slower than one second is kept in
# the findings folder; turn each into a case of the ordinary tests.
# Usage: scripts/fuzz-gps.sh [seconds per reader] [findings folder]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-180}"
findings="${2:-$ROOT/build-fuzz/findings}"
build="$ROOT/build-fuzz"

# clang and its fuzzing runtime are needed here only, not by the main build.
missing=()
for pkg in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

sanitizers="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr -fno-sanitize-recover=all"
flags="-O1 -g -fno-omit-frame-pointer $sanitizers -fsanitize=fuzzer-no-link"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DMW_GPS_FUZZ=ON >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-4}" --target fuzz_gps_nmea fuzz_gps_gpx

# Seed corpora: our own files.
work="$build/corpus"
rm -rf "$work"
mkdir -p "$work/nmea" "$work/gpx" "$findings"
cp "$ROOT"/tests/fixtures/gps/*.nmea "$ROOT"/tests/fixtures/gps/golden/*.nmea "$work/nmea/"
cp "$ROOT"/tests/fixtures/gps/golden/*.gpx "$work/gpx/"
printf '<?xml version="1.0"?>\n<gpx version="1.1"><wpt lat="47.1" lon="8.5"><time>2012-07-14T09:30:00Z</time><fix>3d</fix></wpt></gpx>\n' \
  >"$work/gpx/waypoint.gpx"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
status=0
for reader in nmea gpx; do
  echo "fuzz-gps: $reader for $seconds s"
  mkdir -p "$findings/$reader"
  # A finding ends the run and leaves its input in the findings folder.
  "$build/bench/fuzz_gps_$reader" "$work/$reader" -max_total_time="$seconds" -timeout=1 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/$reader/" 2>"$findings/$reader.log" || true
  tail -n 12 "$findings/$reader.log"
done
# A loaded machine can make a quick input miss the one-second bound: each
# timeout is run again on its own and kept only when it is slow again.
for artifact in "$findings"/*/timeout-*; do
  [ -e "$artifact" ] || continue
  reader="$(basename "$(dirname "$artifact")")"
  if "$build/bench/fuzz_gps_$reader" "$artifact" -timeout=1 >/dev/null 2>&1; then
    mkdir -p "$findings/not-reproduced"
    mv "$artifact" "$findings/not-reproduced/"
    echo "fuzz-gps: $(basename "$artifact") ran in time on its own (machine load); kept in not-reproduced/"
  fi
done
if compgen -G "$findings/nmea/*" >/dev/null || compgen -G "$findings/gpx/*" >/dev/null; then
  echo "fuzz-gps: findings:"
  ls -l "$findings"/*/
  status=1
fi
exit $status
