#!/usr/bin/env bash
# Times ImportTask (ui_import_bench) against cp on one large movie and on
# many smaller ones, side by side, and prints the medians and their ratios.
#
#   bench/ui-import/run-import-bench.sh [BUILD_DIR] [ROUNDS] [BIG_MB] [COUNT] [EACH_MB]
#
# Defaults: 5 rounds, one movie of 2048 MB, 300 movies of 20 MB. The movies are
# a short ffmpeg-made MP4 with a large 'free' box appended (a valid movie of
# that size), written into a private temporary folder (under TMPDIR) that is
# removed afterwards. The import flushes each copy before its rename, so the
# like-for-like baseline is cp followed by "sync -d" on the copies.
set -euo pipefail
build_dir="${1:-build}"
rounds="${2:-5}"
big_mb="${3:-2048}"
count="${4:-300}"
each_mb="${5:-20}"
bench="$build_dir/bench/ui_import_bench"
[ -x "$bench" ] || { echo "missing $bench (build the ui_import_bench target)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/mw-import-bench.XXXXXXXX")"
chmod 0700 "$work"
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/big" "$work/many"
ffmpeg -v error -y -nostdin -f lavfi -i color=c=black:s=320x240:r=30 -frames:v 60 -c:v libx264 \
    -preset ultrafast -pix_fmt yuv420p "$work/seed.mp4"
echo "writing the movies to $work" >&2
python3 - "$work" "$big_mb" "$count" "$each_mb" <<'PY'
import os, struct, sys
work, big_mb, count, each_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
seed = open(os.path.join(work, "seed.mp4"), "rb").read()
blob = os.urandom(16 * 1024 * 1024)

def movie(path, size_mb, tag):
    payload = size_mb * 1024 * 1024 - len(seed) - 8
    with open(path, "wb") as f:
        f.write(seed)
        f.write(struct.pack(">I", payload + 8) + b"free")
        f.write(tag.ljust(16, b"\0"))  # a signature of its own
        left = payload - 16
        while left > 0:
            n = min(left, len(blob))
            f.write(blob[:n])
            left -= n

movie(os.path.join(work, "big", "BIG0001.MP4"), big_mb, b"big")
for i in range(count):
    movie(os.path.join(work, "many", "FILE%04d.MP4" % i), each_mb, b"file%d" % i)
PY
cat "$work"/big/* "$work"/many/* > /dev/null   # into the page cache for both contenders

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

for set in big many; do
    cp_sync=()
    ours=()
    stalls=()
    for ((i = 1; i <= rounds; i++)); do
        rm -rf "$work/cp" "$work/library"; mkdir "$work/cp"; sync
        t0=$(now); cp "$work/$set"/* "$work/cp/"; sync -d "$work/cp"/*; t1=$(now)
        cp_sync+=("$(calc "$t1 - $t0")")
        rm -rf "$work/cp"; sync
        line="$("$bench" "$work/library" "$work/$set")"
        echo "$set round $i: cp + sync -d ${cp_sync[-1]} s; import: $line" >&2
        ours+=("$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' <<<"$line")")
        stalls+=("$(sed -n 's/.*longest_gui_stall_ms=\([0-9.]*\).*/\1/p' <<<"$line")")
    done
    rm -rf "$work/library"
    m_cp=$(median "${cp_sync[@]}")
    m_ours=$(median "${ours[@]}")
    m_stall=$(median "${stalls[@]}")
    max_stall=$(printf '%s\n' "${stalls[@]}" | sort -g | tail -1)
    printf '%s: median cp + sync -d %.3f s, median import %.3f s, throughput ratio (import / cp + sync -d) %.2f, longest GUI stall median %.1f ms, max %.1f ms\n' \
        "$set" "$m_cp" "$m_ours" "$(calc "$m_cp / $m_ours")" "$m_stall" "$max_stall"
done
