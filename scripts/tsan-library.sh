#!/usr/bin/env bash
# Builds the library tests with ThreadSanitizer in a build folder of their own
# and runs them once; prints how many reports there were and those that name
# a source file of this project.
#   scripts/tsan-library.sh [build folder, default build-tsan] [label, default library]
# Exits 1 when a report names our sources or a test failed.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$ROOT/build-tsan}"
label="${2:-library}"
export CCACHE_BASEDIR="$ROOT"
export QT_QPA_PLATFORM=offscreen
flags="-fsanitize=thread -fno-omit-frame-pointer -g"
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null || exit 1
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null
targets=$(ctest --test-dir "$build" -N -L "^$label\$" | sed -n 's/^ *Test *#[0-9]*: //p')
# The library tests start the engine and a helper program at run time.
cmake --build "$build" -j "${JOBS:-4}" --target reelvane $targets \
    $(grep -q picturewrite_helper "$build/build.ninja" && echo picturewrite_helper) || exit 1

reports="$(mktemp -d "${TMPDIR:-/tmp}/tsan.XXXXXX")"
export TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 history_size=4 log_path=$reports/report"
ctest --test-dir "$build" -L "^$label\$" -j 2 --output-on-failure > "$reports/ctest.log" 2>&1
tests_ok=$?
tail -n 3 "$reports/ctest.log"

# Each report sits between lines of "="; it is ours when one of its stack
# frames lies in this tree (paths as the compiler saw them: relative to the
# build folder, or below it for generated files).
ours_file="$reports/ours.txt"
: > "$ours_file"
counts=$(cat "$reports"/report.* 2>/dev/null | awk -v root="$ROOT/" -v out="$ours_file" '
    /^==================$/ { if (block ~ /WARNING: ThreadSanitizer/) { total++; if (mine) { ours++; print block > out } }
                           block = ""; mine = 0; next }
    { block = block $0 "\n"
      if ($0 ~ /\.\.\/(common|modules|Source|Dependencies|Reelvane|external|tests)\// || $0 ~ /^ *#[0-9]+ .* tests\// \
          || (index($0, root) && $0 !~ root "build")) mine = 1 }
    END { printf "%d %d", total, ours }')
total=${counts% *}
ours=${counts#* }
if [ "$ours" -gt 0 ]; then
    echo "== reports with frames in our sources:"
    # The first frame of ours in each, counted.
    awk '/^WARNING/ { w = 1; next } w && /\.\.\/(common|modules|Source|Dependencies|Reelvane|external|tests)\// {
            sub(/^ *#[0-9]+ /, ""); sub(/ \(.*$/, ""); print; w = 0 }' "$ours_file" | sort | uniq -c | sort -rn | head -n 40
fi
echo "ThreadSanitizer: $total reports, $ours with frames in our sources (reports in $reports)"
[ "$tests_ok" -eq 0 ] && [ "$ours" -eq 0 ]
