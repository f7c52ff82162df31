#!/bin/sh
# The updaters' download of a large answer (an installer's size) to a file,
# through the download manager, side by side with curl fetching the same
# answer, over loopback, plain and over TLS (farm-bench, A = the download
# manager, B = curl). The answers are made as they are sent; nothing large
# is written but the downloaded file, in a private temporary folder.
#   bench/update/compare-curl.sh [build folder] [runs, default 5] [size in MiB, default 512]
set -e
build=${1:-build}
runs=${2:-5}
mib=${3:-512}
bench="$(cd "$build" && pwd)/bench/download_bench"
work=$(mktemp -d /tmp/download-bench.XXXXXX)
"$bench" serve "$work" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/https" ]; do sleep 0.1; done
for scheme in http https; do
  url="$(cat "$work/$scheme")/$mib.bin"
  cert=""
  if [ "$scheme" = https ]; then cert="$work/cert.pem"; fi
  echo "== $scheme, $mib MiB"
  echo "one run of the download manager:"
  "$bench" download "$url" $cert
  echo "one run of curl:"
  curl -s -o "$work/curl.bin" ${cert:+--cacert "$cert"} -w "%{size_download} bytes in %{time_total} s: %{speed_download} bytes/s\n" "$url"
  rm -f "$work/curl.bin"
  echo "load: $(cat /proc/loadavg)"
  farm-bench -n "$runs" --timeout 900 \
    --vs "curl -s -o $work/curl.bin ${cert:+--cacert $cert} $url" \
    -- "$bench" download "$url" $cert
  rm -f "$work/curl.bin"
done
echo "load: $(cat /proc/loadavg)"
