#!/usr/bin/env bash
# Wall time of one start of the program up to its event loop with an empty
# library, measured as a whole run whose auto session quits as soon as the
# loop runs (so the figure also holds the quit). Prints the median and the
# range over the runs, after one warm-up run that creates the library.
#
#   bench/core-startup/startup_time.sh [program] [runs]
# The offscreen platform by default; under xvfb-run with QT_QPA_PLATFORM=xcb
# the figure holds a real window.
set -euo pipefail
program="$(realpath "${1:-build/bin/mirrowscape}")"
runs="${2:-20}"
dir="$(mktemp -d "${TMPDIR:-/tmp}/mwbench.XXXXXXXX")"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home" "$dir/config" "$dir/data/TRAVLEN/Mirrowscape" "$dir/cache" "$dir/runtime"
chmod 0700 "$dir/runtime"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
       XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# No network: the check-in and the statistics go to a closed loopback port.
cat > "$dir/data/TRAVLEN/Mirrowscape/travlenSettings.ini" <<'INI'
[General]
CheckServerUrl=http://127.0.0.1:9/check/
EventTrackerServerUrl=http://127.0.0.1:9/feedback/
LoggingLaunches=0
INI
echo '<autosession version="1.0" quitAppAfterFinished="true"/>' > "$dir/quit.xml"

"$program" -autosession "$dir/quit.xml" > /dev/null 2>&1
times=()
for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$program" -autosession "$dir/quit.xml" > /dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "runs=$runs median_ms=${sorted[$((runs / 2))]} min_ms=${sorted[0]} max_ms=${sorted[$((runs - 1))]}"
