#!/usr/bin/env bash
# Random kill -9 trials of the movie box layer's commits: a process commits
# GPS track changes one after another into a movie and is killed at a random
# moment; the movie must then read, in ffprobe, as the movie before or after
# the commit that was under way.
#   scripts/commit-kill-trials.sh <build dir> [trials] [movie seconds]
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
trials="${2:-200}"
seconds="${3:-20}"
loop="$build/tests/media_boxes_commit_loop"
[ -x "$loop" ] || { echo "build media_boxes_commit_loop first" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

print() { # streams and packets, without file positions
  ffprobe -v error -show_data_hash md5 -of compact \
    -show_entries "stream=index,codec_type,codec_tag_string,duration_ts,nb_frames:packet=stream_index,pts,dts,duration,size,flags,data_hash" \
    "$1" | md5sum | cut -d' ' -f1
}

ffmpeg -v error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:duration=$seconds" -c:v libx264 -preset ultrafast -c:a aac "$work/base.mp4"

# The movie after commit n: 0 adds track A, 1 deletes it, 2 adds B, ...
states=6
cp "$work/base.mp4" "$work/ref.mp4"
declare -a ref
ref[0]="$(print "$work/base.mp4")" # before commit 0, and after every odd one
for ((n = 0; n < states; n += 2)); do
  cp "$work/base.mp4" "$work/ref.mp4"
  "$loop" "$work/ref.mp4" $((n + 1)) > /dev/null 2>&1 || true
  # commit n alone from the base: run n+1 commits, the last state is n's
  ref[n + 1]="$(print "$work/ref.mp4")"
done
after() { # print of the movie after commit $1 (-1: the base)
  local n=$1
  if ((n < 0 || n % 2 == 1)); then echo "${ref[0]}"; else echo "${ref[(n % states) + 1]}"; fi
}

bad=0
for ((t = 1; t <= trials; t++)); do
  cp "$work/base.mp4" "$work/trial.mp4"
  "$loop" "$work/trial.mp4" 1000000 > "$work/out" 2> /dev/null &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  last="$(tail -n 1 "$work/out")"
  n="${last#* }"
  [ -n "$last" ] || { n=0; last="begin 0"; }
  got="$(print "$work/trial.mp4")"
  if [[ "$last" == begin* ]]; then
    ok1="$(after $((n - 1)))"; ok2="$(after "$n")"
  else
    ok1="$(after "$n")"; ok2="$ok1"
  fi
  if [ "$got" != "$ok1" ] && [ "$got" != "$ok2" ]; then
    bad=$((bad + 1))
    cp "$work/trial.mp4" "/tmp/commit-kill-trial-$t.mp4"
    echo "trial $t: killed at '$last': neither the old nor the new movie (kept /tmp/commit-kill-trial-$t.mp4)"
  fi
done
echo "$((trials - bad)) passed, $bad failed"
[ "$bad" -eq 0 ]
