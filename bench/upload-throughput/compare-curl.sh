#!/bin/sh
# Uploads a file to a loopback fake of the video site whose feed discards the
# body, through the program's video client on an upload thread of its own (the
# product's path), side by side with curl posting the same file to the same
# feed (farm-bench, A = the program's upload, B = curl), over plain TCP and
# over TLS. Each run of A signs in (a few milliseconds on loopback) before its
# upload; the figure it prints itself times the upload alone.
# The certificate of the TLS sink is made here with openssl and trusted by
# both. Files are made in a private folder under /tmp and removed at the end.
#   bench/upload-throughput/compare-curl.sh [build folder] [runs, default 5] [size in MiB, default 1024]
set -e
build=${1:-build}
runs=${2:-5}
mib=${3:-1024}
bench="$(cd "$build" && pwd)/bench/upload_throughput_bench"
work=$(mktemp -d /tmp/upload-throughput.XXXXXX)
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
"$bench" serve "$work/addresses" "$work/cert.pem" "$work/key.pem" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
feed=/feeds/api/users/default/uploads
while [ ! -s "$work/addresses" ] || [ "$(wc -l < "$work/addresses")" -lt 2 ]; do sleep 0.1; done
http=$(sed -n 1p "$work/addresses")
https=$(sed -n 2p "$work/addresses")
dd if=/dev/zero of="$work/movie.mp4" bs=8M count=$((mib / 8)) status=none
for base in "$http" "$https"; do
  echo "== $base =="
  echo "one run of the program's upload:"
  "$bench" upload "$base" "$work/movie.mp4" "$work/cert.pem"
  echo "one run of curl:"
  curl -s -o /dev/null --cacert "$work/cert.pem" -X POST -T "$work/movie.mp4" -H Expect: \
    -w "uploaded %{size_upload} bytes in %{time_total} s: %{speed_upload} bytes/s\n" "$base$feed"
  echo "load: $(cat /proc/loadavg)"
  farm-bench -n "$runs" --timeout 1800 \
    --vs "curl -s -o /dev/null --cacert $work/cert.pem -X POST -T $work/movie.mp4 -H Expect: $base$feed" \
    -- "$bench" upload "$base" "$work/movie.mp4" "$work/cert.pem"
  echo "load: $(cat /proc/loadavg)"
done
