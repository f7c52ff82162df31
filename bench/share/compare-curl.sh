#!/bin/sh
# Uploads a 2 GB file through the YouTube client to the fake video site's
# discarding upload route, side by side with curl posting the same file to
# the same route (farm-bench, A = the client, B = curl). The file is made in
# /tmp and removed at the end.
#   bench/share/compare-curl.sh [build folder] [runs, default 3] [size in MiB, default 2048]
set -e
build=${1:-build}
runs=${2:-3}
mib=${3:-2048}
bench="$(cd "$build" && pwd)/bench/youtube_upload_bench"
work=$(mktemp -d /tmp/youtube-bench.XXXXXX)
"$bench" serve "$work/base" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/base" ]; do sleep 0.1; done
base=$(cat "$work/base")
dd if=/dev/zero of="$work/movie.mp4" bs=8M count=$((mib / 8)) status=none
url="$base/feeds/api/users/default/uploads"
echo "one run of the client:"
"$bench" upload "$base" "$work/movie.mp4"
echo "one run of curl:"
curl -s -o /dev/null -X POST -T "$work/movie.mp4" -H Expect: -H 'Content-Type: multipart/related; boundary=1' \
  -w "uploaded %{size_upload} bytes in %{time_total} s: %{speed_upload} bytes/s\n" "$url"
echo "load: $(cat /proc/loadavg)"
farm-bench -n "$runs" --timeout 1800 \
  --vs "curl -s -o /dev/null -X POST -T $work/movie.mp4 -H Expect: -H 'Content-Type: multipart/related; boundary=1' $url" \
  -- "$bench" upload "$base" "$work/movie.mp4"
echo "load: $(cat /proc/loadavg)"
