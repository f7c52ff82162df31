#!/usr/bin/env bash
# Times the movie signature of the program against head | md5sum on the same
# file (warm cache), and checks that both give the same digest.
# Usage: compare.sh BUILD_DIR [MEGABYTES]
set -euo pipefail
build="${1:?build folder}"
megabytes="${2:-200}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
head -c "$((megabytes * 1024 * 1024))" /dev/urandom > "$dir/movie.mov"
expected="$(head -c 10000000 "$dir/movie.mov" | md5sum | cut -c1-32)"
cat "$dir/movie.mov" > /dev/null
runs=21
measure() {
  local times=()
  for _ in $(seq $runs); do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
peer() { head -c 10000000 "$dir/movie.mov" | md5sum; }
ours() { "$build/bench/bench_core_files_signature" "$dir/movie.mov"; }
got="$(ours | cut -c1-32)"
[ "$got" = "$expected" ] || { echo "digest differs: $got vs $expected"; exit 1; }
echo "same digest: $got"
echo "head -c 10000000 | md5sum: median $(measure peer) us"
echo "VFileUtils::createMD5Signature (whole process): median $(measure ours) us"
