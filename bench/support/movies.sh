# Sourced by the benchmarks that need movies made by the ffmpeg program. Each
# file is made once into a fixtures folder and kept there: a later run finds it.
#   bench_movie DIR NAME SIZE SECONDS [FFMPEG OUTPUT OPTIONS...]
#                               DIR/NAME: testsrc2 at SIZE, 30 fps, H.264 with
#                               a key frame each second
#   bench_track_movie DIR NAME MOVIE
#                               DIR/NAME: DIR/MOVIE with a one-hour GPS track
#                               at 10 Hz (36,000 fixes) as a camera writes it:
#                               a text track of NMEA sentences
#   bench_card_copies MOVIE FOLDER COUNT
#                               COUNT copies of MOVIE (made with
#                               "-metadata comment=COPY000000") in FOLDER, named
#                               MOV0001.MOV ..., each with a number of its own
#                               in that comment, so that no two have one
#                               signature
bench_movie() {
  local dir="$1" name="$2" size="$3" seconds="$4"
  shift 4
  [ -s "$dir/$name" ] && return
  echo "making $dir/$name" >&2
  ffmpeg -v error -y -nostdin -f lavfi -i "testsrc2=size=$size:rate=30" -t "$seconds" -c:v libx264 -preset ultrafast \
    -g 30 -pix_fmt yuv420p "$@" "$dir/tmp-$name"
  mv "$dir/tmp-$name" "$dir/$name"
}

bench_track_movie() {
  local dir="$1" name="$2" movie="$3"
  [ -s "$dir/$name" ] && return
  if [ ! -s "$dir/track.srt" ]; then
    # The track as subtitles, which ffmpeg muxes as a text track.
    python3 - "$dir/track.srt" <<'PY'
import functools, sys
def sentence(body):
    return '$%s*%02X' % (body, functools.reduce(lambda a, c: a ^ ord(c), body, 0))
def angle(value, digits):
    d = int(value)
    return '%0*d%07.4f' % (digits, d, (value - d) * 60)
def at(ms):
    return '%02d:%02d:%02d,%03d' % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
with open(sys.argv[1] + '.tmp', 'w') as f:
    for i in range(36000):
        t = i / 10.0
        hms = '%02d%02d%05.2f' % (10 + int(t // 3600), int(t // 60) % 60, t % 60)
        pos = '%s,N,%s,E' % (angle(47.0 + i * 0.000004, 2), angle(8.0 + i * 0.000006, 3))
        f.write('%d\n%s --> %s\n%s\n%s\n\n' % (i + 1, at(i * 100), at(i * 100 + 100),
                sentence('GPRMC,%s,A,%s,020.0,045.0,010624,,,A' % (hms, pos)),
                sentence('GPGGA,%s,%s,1,08,0.9,%.1f,M,46.9,M,,' % (hms, pos, 400 + (i % 600) / 10.0))))
PY
    mv "$dir/track.srt.tmp" "$dir/track.srt"
  fi
  echo "making $dir/$name" >&2
  ffmpeg -v quiet -y -nostdin -i "$dir/$movie" -i "$dir/track.srt" -map 0:v -map 1:s -c:v copy \
    -c:s mov_text -video_track_timescale 3000 -f mov "$dir/tmp-$name"
  mv "$dir/tmp-$name" "$dir/$name"
}

bench_card_copies() {
  python3 - "$1" "$2" "$3" <<'PY'
import os, sys
data = open(sys.argv[1], 'rb').read()
at = data.index(b'COPY000000')
for i in range(int(sys.argv[3])):
    with open(os.path.join(sys.argv[2], 'MOV%04d.MOV' % (i + 1)), 'wb') as f:
        f.write(data[:at] + b'COPY%06d' % i + data[at + 10:])
PY
}
