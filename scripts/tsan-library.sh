#!/usr/bin/env bash
# Builds the library tests with ThreadSanitizer in a build folder of their own
# and runs them once; prints how many reports there were, those with an access
# made by code of this project, and the others by library.
#   scripts/tsan-library.sh [build folder, default build-tsan] [label, default library]
# Exits 1 when a report has an access in our code or a test failed.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$ROOT/build-tsan}"
label="${2:-library}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
flags="-fsanitize=thread -fno-omit-frame-pointer -g"
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null || exit 1
targets=$(ctest --test-dir "$build" -N -L "^$label\$" | sed -n 's/^ *Test *#[0-9]*: //p')
# The library tests start the engine and a helper program at run time.
cmake --build "$build" -j "${JOBS:-4}" --target reelvane $targets \
    $(grep -q picturewrite_helper "$build/build.ninja" && echo picturewrite_helper) || exit 1

reports="$(mktemp -d "${TMPDIR:-/tmp}/tsan.XXXXXX")"
export TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 history_size=4 log_path=$reports/report"
ctest --test-dir "$build" -L "^$label\$" -j 2 --output-on-failure > "$reports/ctest.log" 2>&1
tests_ok=$?
tail -n 3 "$reports/ctest.log"

# Each report sits between lines of "=" and shows two accesses. It is ours
# when the code that made one of them (the first frame past the sanitizer's
# own interceptors such as memcpy or free) was built in this tree: a program
# or library of the build folder, including Qt's inline templates compiled
# into it. Reports whose accesses both lie inside Qt, FFmpeg or the C
# library are the hand-overs those libraries make through their own atomics
# and futex locks, which the sanitizer cannot see in code it did not build;
# they are counted apart.
# Libraries count under every name they are loaded by (their links too).
modules=$(find "$build" \( -type f -perm -u+x -o -name '*.so*' \) -printf '%f\n' 2>/dev/null | sort -u | tr '\n' ' ')
ours_file="$reports/ours.txt"
theirs_file="$reports/libraries.txt"
: > "$ours_file"
: > "$theirs_file"
counts=$(cat "$reports"/report.* 2>/dev/null | awk -v mods=" $modules" -v out="$ours_file" -v other="$theirs_file" '
    BEGIN { n = split(mods, list, " "); for (i = 1; i <= n; i++) built[list[i]] = 1 }
    function finish() {
        if (block ~ /WARNING: ThreadSanitizer/) {
            total++
            if (mine) { ours++; print block > out } else { print first > other }
        }
        block = ""; mine = 0; first = ""; access = 0
    }
    /^==================$/ { finish(); next }
    { block = block $0 "\n" }
    /^  (Previous )?(atomic )?([Rr]ead|[Ww]rite|Atomic)/ { access = 1; looking = 1; next }
    /^$/ { access = 0; next }
    access && looking && /^ *#[0-9]+ / {
        module = $NF; sub(/^\(/, "", module); sub(/\+0x[0-9a-f]+\)$/, "", module)
        if (module ~ /^libtsan/) next
        looking = 0
        if (module in built) mine = 1
        else if (first == "") first = module
    }
    END { finish(); printf "%d %d", total, ours }')
total=${counts% *}
ours=${counts#* }
if [ "$ours" -gt 0 ]; then
    echo "== reports with an access made by our code (first frame of ours in each, counted):"
    awk '/^WARNING/ { w = 1; next } w && /\.\.\/(common|modules|Source|Dependencies|Reelvane|external|tests)\// {
            sub(/^ *#[0-9]+ /, ""); sub(/ \(.*$/, ""); print; w = 0 }' "$ours_file" | sort | uniq -c | sort -rn | head -n 40
fi
if [ -s "$theirs_file" ]; then
    echo "== reports with both accesses inside libraries not built here, by the library of the first:"
    sort "$theirs_file" | uniq -c | sort -rn
fi
echo "ThreadSanitizer: $total reports, $ours with an access in our code (reports in $reports)"
[ "$tests_ok" -eq 0 ] && [ "$ours" -eq 0 ]
