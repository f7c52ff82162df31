#!/bin/sh
# Uploads a 1 GB file through an own-service upload task in 10 MB chunks to
# the fake upload engine and its discarding storage route, side by side with
# curl putting the whole file to the same route (farm-bench, A = the task,
# B = curl). The file is made in /tmp and removed at the end.
#   bench/upload/compare-curl.sh [build folder] [runs, default 3] [size in MiB, default 1024] [chunk MiB, default 10]
set -e
build=${1:-build}
runs=${2:-3}
mib=${3:-1024}
chunk=${4:-10}
bench="$(cd "$build" && pwd)/bench/own_upload_bench"
work=$(mktemp -d /tmp/own-upload-bench.XXXXXX)
"$bench" serve "$work/base" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/base" ]; do sleep 0.1; done
base=$(cat "$work/base")
dd if=/dev/urandom of="$work/movie.mp4" bs=8M count=$((mib / 8)) status=none
url="$base/bucket?node=0&offset=0"
echo "one run of the task:"
"$bench" upload "$base" "$work/movie.mp4" "$chunk"
echo "one run of curl:"
curl -s -o /dev/null -X PUT -T "$work/movie.mp4" -H Expect: \
  -w "uploaded %{size_upload} bytes in %{time_total} s: %{speed_upload} bytes/s\n" "$url"
echo "load: $(cat /proc/loadavg)"
farm-bench -n "$runs" --timeout 1800 \
  --vs "curl -s -o /dev/null -X PUT -T $work/movie.mp4 -H Expect: $url" \
  -- "$bench" upload "$base" "$work/movie.mp4" "$chunk"
echo "load: $(cat /proc/loadavg)"
