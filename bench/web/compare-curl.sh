#!/bin/sh
# 200 signed GETs of a user record through the web-API client beside one curl
# process fetching the same 200 URLs with the same headers and
# "Connection: close", both against the fake maker service; then the CPU of
# one call waiting 5 s on a silent server.
#   bench/web/compare-curl.sh [build folder] [calls, default 200]
set -e
build=${1:-build}
count=${2:-200}
bench="$(cd "$build" && pwd)/bench/webconnect_bench"
work=$(mktemp -d)
"$bench" serve "$work/base" &
server=$!
trap 'kill $server; rm -rf "$work"' EXIT
while [ ! -s "$work/base" ]; do sleep 0.1; done
base=$(cat "$work/base")
"$bench" curlconfig "$base" "$count" > "$work/curl.cfg"
echo "client, $count calls:"
/usr/bin/time -f "%e s wall, %U s user, %S s system" "$bench" calls "$base" "$count"
echo "curl, $count URLs:"
/usr/bin/time -f "%e s wall, %U s user, %S s system" curl -s -K "$work/curl.cfg"
"$bench" silent 5
