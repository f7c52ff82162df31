#!/usr/bin/env bash
# The engine's playback core side by side with the ffmpeg program:
#  - decoding: a 60 s 1080p30 H.264 movie through the core without its clock
#    (decoded and converted to RGB) against "ffmpeg -i X -f null -";
#  - seeking: paused seeks to <count> random pictures of a 1080p movie with a
#    key frame every 2 s, each timed until its picture is on show, against
#    "ffmpeg -ss T -i X -frames:v 1 -f null -" per target;
#  - real time: 60 s (or <seconds>) at rate 1.0 and 0.5 of a 720p30 and a
#    1080p30 movie with sound: dropped pictures, the reported position against
#    clock x rate, and the sound heard against the picture shown;
#  - sound and picture: <seconds> of each movie (a beep on every burned-in
#    second), the media times of the sound heard and the picture shown.
# The sound plays into a PulseAudio null sink, started in a private runtime
# folder (PLAYBACK_SOUND=none leaves the sound to the silent sink). Each
# figure comes with the machine's load. PLAYBACK_PARTS picks parts out of
# "decode seek realtime sync" (all by default); PLAYBACK_RUNS repeats each
# real-time and sound-and-picture run (once by default).
#
#   bench/engine/playback_side_by_side.sh <build dir> [seek count] [seconds]
set -euo pipefail

build="$(cd "${1:?build dir}" && pwd)"
count="${2:-50}"
seconds="${3:-60}"
tool="$build/bench/reelvane_playback"
parts=" ${PLAYBACK_PARTS:-decode seek realtime sync} "
runs="${PLAYBACK_RUNS:-1}"
part() { [[ "$parts" == *" $1 "* ]]; }

work="$(mktemp -d "${TMPDIR:-/tmp}/reelvane-playback.XXXXXXXX")"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

pulse_pid=""
awake_pid=""
stop_pulse() {
  if [ -n "$awake_pid" ]; then kill "$awake_pid" 2>/dev/null || true; wait "$awake_pid" 2>/dev/null || true; fi
  if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null || true; wait "$pulse_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop_pulse EXIT
if [ "${PLAYBACK_SOUND:-null-sink}" != none ]; then
  if command -v pulseaudio >/dev/null; then
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no -F /dev/null \
      -L "module-null-sink sink_name=bench" -L module-native-protocol-unix >"$work/pulse.log" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.1; done
    if [ -S "$XDG_RUNTIME_DIR/pulse/native" ]; then
      # An idle null sink sleeps in blocks of up to two seconds and takes a
      # new stream's first sound only when it wakes; a stream of silence
      # keeps it awake, playing in periods of 60 ms, as a device would.
      pacat --playback --raw --format=s16le --rate=48000 --channels=2 --latency-msec=60 /dev/zero &
      awake_pid=$!
      for _ in $(seq 1 100); do pactl list short sinks | grep -q RUNNING && break; sleep 0.1; done
      # Awake once the block it was sleeping in has ended: the latency is
      # that of short periods.
      for _ in $(seq 1 100); do
        pactl list sinks | awk '/Latency:/ {exit !($2 < 100000)}' && break; sleep 0.1
      done
      echo "sound: PulseAudio null sink"
    else
      echo "sound: PulseAudio did not start (see below); the silent sink plays"; cat "$work/pulse.log"
    fi
  else
    echo "sound: no pulseaudio here; the silent sink plays"
  fi
fi
load() { echo "   (load: $(cut -d' ' -f1-3 /proc/loadavg))"; }

echo "making the movies ..."
if part decode; then
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=60" \
    -c:v libx264 -preset veryfast -b:v 12M -g 30 -pix_fmt yuv420p "$work/decode.mp4"
fi
if part seek; then
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=60" \
    -c:v libx264 -preset veryfast -b:v 12M -g 60 -keyint_min 60 -sc_threshold 0 -pix_fmt yuv420p "$work/seek.mp4"
fi
for size in 1280x720 1920x1080; do
  ffmpeg -nostdin -v error -y \
    -f lavfi -i "nullsrc=s=$size:r=30:d=$seconds,format=gray,geq=lum='if(lt(Y\,H/2)\,mod(trunc(T)*8\,256)\,255-mod(trunc(T)*8\,256))'" \
    -f lavfi -i "aevalsrc='if(lt(mod(t\,1)\,0.05)\,0.8*sin(2*PI*1000*t)\,0)':s=48000:d=$seconds" \
    -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/beeps-$size.mp4"
done

now() { date +%s%N; }

if part decode; then
  echo "== decoding"
  t0=$(now); "$tool" decode "$work/decode.mp4"; t1=$(now)
  ffmpeg -nostdin -v error -i "$work/decode.mp4" -f null -; t2=$(now)
  awk -v e=$(( (t1 - t0) / 1000000 )) -v p=$(( (t2 - t1) / 1000000 )) 'BEGIN {
    printf "core %d ms, ffmpeg %d ms, ratio core/ffmpeg %.2f (goal <= 1.3)\n", e, p, e / p }'
fi

if part seek; then
  echo "== seeking"
  "$tool" seek "$work/seek.mp4" "$count" 7 > "$work/seek.txt"
  grep -v '^target' "$work/seek.txt"
  peer=()
  for target in $(awk '/^target/ {print $2}' "$work/seek.txt"); do
    t0=$(now)
    ffmpeg -nostdin -v error -ss "$target" -i "$work/seek.mp4" -frames:v 1 -f null -
    t1=$(now)
    peer+=($(( (t1 - t0) / 1000 )))
  done
  pm=$(printf '%s\n' "${peer[@]}" | sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}')
  em=$(awk '/^seek:/ {for (i = 1; i <= NF; ++i) if ($i == "median") print $(i+1)}' "$work/seek.txt")
  awk -v e="$em" -v p="$pm" 'BEGIN {
    printf "ffmpeg per seek: median %.1f ms; ratio core/ffmpeg %.2f (goals: <= 1.0, median < 100 ms)\n", p / 1000, e / (p / 1000) }'
fi

if part realtime; then
  echo "== real time (goals: 0 dropped on a quiet machine, position within 10 ms, sound and picture median within 15 ms, worst 40 ms)"
  for size in 1280x720 1920x1080; do
    for rate in 1.0 0.5; do
      for run in $(seq 1 "$runs"); do
        echo "-- $size at $rate, run $run"
        "$tool" realtime "$work/beeps-$size.mp4" "$rate" "$seconds"; load
      done
    done
  done
fi

if part sync; then
  echo "== sound and picture (goal: median within 15 ms, worst 40 ms)"
  for size in 1280x720 1920x1080; do
    for run in $(seq 1 "$runs"); do
      echo "-- $size, run $run"
      "$tool" sync "$work/beeps-$size.mp4" "$seconds"; load
    done
  done
fi
