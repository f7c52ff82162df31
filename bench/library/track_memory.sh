#!/usr/bin/env bash
# Resident memory of the real program (offscreen, a private account) with a
# library of N short movies, each with a one-hour 10 Hz GPS track (36,000
# fixes) in a text track as a camera writes it, beside the same N movies
# without a track. For each library
# a first start and a restart; each run ends once the program is idle (no
# CPU time used for IDLE_MS: the grid shows its pictures and every track was
# read), and reports then the resident memory (VmRSS), its peak (VmHWM) and
# the time from the start to its last work.
#
#   bench/library/track_memory.sh [BUILD_DIR] [N ...]      (default: 20 100)
# Runs on demand, not under ctest. Needs ffmpeg and python3.
set -euo pipefail
build="${1:-build}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(20 100)
program="$(realpath "$build/bin/mirrowscape")"
here="$(cd "$(dirname "$0")" && pwd)"
idle_ms="${IDLE_MS:-3000}"
limit_s="${LIMIT_S:-300}"
work="$(mktemp -d "${TMPDIR:-/tmp}/trackmemory.XXXXXX")"
child=""
cleanup() {
    if [ -n "$child" ]; then kill "$child" 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fixes="${FIXES:-36000}"
# One hour of a camera's NMEA log at 10 Hz (RMC, VTG, GGA, GSA, GSV and GLL
# sentences a fix), one fix a text sample of 100 ms.
python3 "$here/../gps/make_gps_files.py" "$work" "$fixes" 1
python3 - "$work/drive.nmea" "$work/track.srt" "$fixes" <<'PY'
import sys
lines = open(sys.argv[1], newline='').read().split('\r\n')
def at(ms):
    return '%02d:%02d:%02d,%03d' % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
with open(sys.argv[2], 'w') as out:
    for i in range(int(sys.argv[3])):
        fix = '\n'.join(l for l in lines[i * 7:i * 7 + 7] if not l.startswith('$GPEMT'))
        out.write('%d\n%s --> %s\n%s\n\n' % (i + 1, at(i * 100), at(i * 100 + 100), fix))
PY
# A 2 s movie of 160x90 pictures, without and with the track (a QuickTime
# text track that lasts the hour).
ffmpeg -nostdin -v error -y -t 2 -f lavfi -i testsrc=size=160x90:rate=10 -c:v libx264 -preset ultrafast -bf 0 \
    -pix_fmt yuv420p -f mov "$work/plain.mov"
ffmpeg -nostdin -v error -y -t 2 -f lavfi -i testsrc=size=160x90:rate=10 -i "$work/track.srt" -map 0:v -map 1:s \
    -c:v libx264 -preset ultrafast -bf 0 -pix_fmt yuv420p -c:s mov_text -tag:s text -time_base:s 1:1000 \
    -f mov "$work/track.mov"
rm -f "$work/drive.gpx" "$work/drive.nmea" "$work/track.srt"

# Makes account folder $1 with $2 movies to import; $3 = 1: with tracks.
make_account() {
    local account="$1" n="$2" tracks="$3"
    local library="$account/library"
    mkdir -p "$account/home" "$account/config/TRAVLEN" "$account/data/TRAVLEN/Mirrowscape" "$account/cache" \
        "$account/runtime" "$library"
    chmod 0700 "$account/runtime"
    printf '[General]\nCheckServerUrl=http://127.0.0.1:9/check/\nEventTrackerServerUrl=http://127.0.0.1:9/feedback/\nLoggingLaunches=0\n' \
        > "$account/data/TRAVLEN/Mirrowscape/travlenSettings.ini"
    printf '[PREFERENCES]\nlibraryLocation=%s\n' "$library" > "$account/config/TRAVLEN/Mirrowscape.conf"
    local seed="$work/plain.mov"
    [ "$tracks" = 1 ] && seed="$work/track.mov"
    mkdir -p "$account/incoming"
    {
        echo "<autosession version=\"1.0\" quitAppAfterFinished=\"false\" data-dir=\"$account/incoming\">"
        for ((i = 0; i < n; i++)); do
            # Each a file of its own from its first bytes on (the import passes over
            # a movie it holds already).
            ffmpeg -nostdin -v error -y -i "$seed" -map 0 -c copy -metadata title="clip $i" -movflags +faststart -f mov \
                "$(printf '%s/incoming/clip%05d.mov' "$account" "$i")"
            printf '<task type="ImportMovie" caption="import %d"><parameters><movie-path>clip%05d.mov</movie-path></parameters></task>\n' "$i" "$i"
        done
        echo "</autosession>"
    } > "$account/import.xml"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2> /dev/null || echo -1; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status" 2> /dev/null || echo -1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts the program in account $1 (with the arguments after it), waits
# until it is idle, prints "rss_mb hwm_mb ms", and ends it.
run_once() {
    local account="$1"
    shift
    (
        export HOME="$account/home" XDG_CONFIG_HOME="$account/config" XDG_DATA_HOME="$account/data" \
            XDG_CACHE_HOME="$account/cache" XDG_RUNTIME_DIR="$account/runtime" QT_QPA_PLATFORM=offscreen
        exec "$program" "$@"
    ) > "$account/run.log" 2>&1 &
    child=$!
    local start last ticks previous=-1 now
    start=$(now_ms)
    last=$start
    while :; do
        sleep 0.1
        now=$(now_ms)
        ticks=$(cpu_ticks "$child")
        [ "$ticks" != -1 ] || { echo "the program ended early; see $account/run.log" >&2; exit 1; }
        if [ "$ticks" != "$previous" ]; then
            previous=$ticks
            last=$now
        elif (( now - last >= idle_ms )); then
            break
        fi
        (( now - start < limit_s * 1000 )) || { echo "no idle moment within ${limit_s} s" >&2; break; }
    done
    local rss hwm
    rss=$(status_kb "$child" VmRSS)
    hwm=$(status_kb "$child" VmHWM)
    kill "$child"
    wait "$child" 2> /dev/null || true
    child=""
    echo "$((rss / 1024)) $((hwm / 1024)) $((last - start))"
}

printf '%-7s %-6s %-8s %8s %8s %8s\n' movies track start rss_MB hwm_MB ms
for n in "${counts[@]}"; do
    for tracks in 0 1; do
        account="$work/n$n-t$tracks"
        make_account "$account" "$n" "$tracks"
        label=$([ "$tracks" = 1 ] && echo "1h10Hz" || echo "none")
        for start in first restart; do
            if [ "$start" = first ]; then
                read -r rss hwm ms < <(run_once "$account" -autosession "$account/import.xml")
            else
                read -r rss hwm ms < <(run_once "$account")
            fi
            printf '%-7s %-6s %-8s %8s %8s %8s\n' "$n" "$label" "$start" "$rss" "$hwm" "$ms"
        done
        if [ "$tracks" = 1 ]; then
            kept=$(find "$account/library" -name '*.nmea' -size +1k | wc -l)
            listed=$(find "$account/library" -maxdepth 1 -name '*.mov' | wc -l)
            first=$(find "$account/library" -name '*.nmea' -size +1k | head -1)
            fixes=$([ -n "$first" ] && grep -c 'RMC' "$first" || echo 0)
            echo "        ($listed movies imported, $kept track side-cars written, $fixes fixes in one)"
        fi
        rm -rf "$account"
    done
done
