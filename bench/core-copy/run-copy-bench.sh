#!/usr/bin/env bash
# Times FileCopyWithProgress (core_copy_bench) and VFileUtils::copyFile (a
# session's copy: core_copy_bench ... copyFile) against cp on a 2 GB file,
# side by side, and prints the medians and their ratios.
#
#   bench/core-copy/run-copy-bench.sh [BUILD_DIR] [ROUNDS] [SIZE_MB]
#
# The file is written to a private temporary folder (under TMPDIR) that is
# removed afterwards, also on failure or interrupt. All copies read a source
# that is in the page cache. FileCopyWithProgress writes through QSaveFile,
# whose commit flushes the data to disk (fdatasync) before the rename; plain
# cp leaves it in the page cache. So a third contender, cp followed by
# "sync -d" on the copy, gives the like-for-like figure.
set -euo pipefail
build_dir="${1:-build}"
rounds="${2:-5}"
size_mb="${3:-2048}"
bench="$build_dir/bench/core_copy_bench"
[ -x "$bench" ] || { echo "missing $bench (build the core_copy_bench target)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/mw-copy-bench.XXXXXXXX")"
chmod 0700 "$work"
trap 'rm -rf "$work"' EXIT INT TERM
src="$work/source.bin"
echo "writing ${size_mb} MB to $src" >&2
head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$src"
cat "$src" > /dev/null   # into the page cache for both contenders

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
ours=()
theirs=()
synced=()
session=()
for ((i = 1; i <= rounds; i++)); do
    rm -f "$work/cp.bin" "$work/ours.bin"; sync
    t0=$(now); cp "$src" "$work/cp.bin"; t1=$(now)
    theirs+=("$(calc "$t1 - $t0")")
    rm -f "$work/cp.bin"; sync
    t0=$(now); cp "$src" "$work/cp.bin"; sync -d "$work/cp.bin"; t1=$(now)
    synced+=("$(calc "$t1 - $t0")")
    rm -f "$work/cp.bin"; sync
    t0=$(now); "$bench" "$src" "$work/ours.bin" 1024 >&2; t1=$(now)
    ours+=("$(calc "$t1 - $t0")")
    cmp -s "$src" "$work/ours.bin" || { echo "copy differs from the source" >&2; exit 1; }
    rm -f "$work/ours.bin"; sync
    t0=$(now); "$bench" "$src" "$work/session.bin" copyFile >&2; t1=$(now)
    session+=("$(calc "$t1 - $t0")")
    cmp -s "$src" "$work/session.bin" || { echo "session copy differs from the source" >&2; exit 1; }
    rm -f "$work/session.bin"
    echo "round $i: cp ${theirs[-1]} s, cp + sync -d ${synced[-1]} s, FileCopyWithProgress ${ours[-1]} s," \
         "copyFile ${session[-1]} s" >&2
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
m_cp=$(median "${theirs[@]}")
m_ours=$(median "${ours[@]}")
m_synced=$(median "${synced[@]}")
m_session=$(median "${session[@]}")
mb=$size_mb
printf 'median cp: %.3f s (%.0f MB/s)\n' "$m_cp" "$(calc "$mb * 1.048576 / $m_cp")"
printf 'median cp + sync -d: %.3f s (%.0f MB/s)\n' "$m_synced" "$(calc "$mb * 1.048576 / $m_synced")"
printf 'median FileCopyWithProgress: %.3f s (%.0f MB/s)\n' "$m_ours" "$(calc "$mb * 1.048576 / $m_ours")"
printf 'median VFileUtils::copyFile: %.3f s (%.0f MB/s)\n' "$m_session" "$(calc "$mb * 1.048576 / $m_session")"
printf 'throughput ratio (ours / cp): %.2f\n' "$(calc "$m_cp / $m_ours")"
printf 'throughput ratio (copyFile / cp + sync -d): %.2f\n' "$(calc "$m_synced / $m_session")"
printf 'throughput ratio (ours / cp + sync -d): %.2f\n' "$(calc "$m_synced / $m_ours")"
