#!/usr/bin/env bash
# Runs chosen test labels several times beside a CPU hog of twice the core
# count, to show that the tests do not lean on timing. Needs a built tree.
#   scripts/stability.sh [-n runs] [-j ctest jobs] [-b build folder] label...
# Example: scripts/stability.sh -n 5 engine media library
# Prints one line per run and label and a summary; exits 1 when a run failed.
# The output of failed runs is kept in the folder named at the end.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=5
jobs=2
build="$ROOT/build"
while getopts "n:j:b:" option; do
    case "$option" in
        n) runs="$OPTARG" ;;
        j) jobs="$OPTARG" ;;
        b) build="$OPTARG" ;;
        *) sed -n '2,7p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ "$#" -eq 0 ]; then
    sed -n '2,7p' "$0"
    exit 2
fi
export QT_QPA_PLATFORM=offscreen

logs="$(mktemp -d "${TMPDIR:-/tmp}/stability.XXXXXX")"
hogs=()
stop_hogs() {
    for pid in "${hogs[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
}
trap stop_hogs EXIT
count=$((2 * $(nproc)))
for _ in $(seq "$count"); do
    ( while :; do :; done ) &
    hogs+=("$!")
done
echo "hog: $count busy loops on $(nproc) cores; ctest -j $jobs; $runs runs each"

failed=0
for label in "$@"; do
    passed=0
    for run in $(seq "$runs"); do
        log="$logs/$label-$run.log"
        start=$(date +%s)
        if ctest --test-dir "$build" -L "^$label\$" -j "$jobs" --output-on-failure > "$log" 2>&1; then
            passed=$((passed + 1))
            result=pass
            rm -f "$log"
        else
            failed=$((failed + 1))
            result="FAIL (log: $log)"
        fi
        tests=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$log" 2>/dev/null)
        echo "$label run $run: $result, $(( $(date +%s) - start )) s ${tests:+($tests tests)}"
    done
    echo "$label: $passed of $runs runs passed"
done
echo "failed runs: $failed; logs of failed runs in $logs"
[ "$failed" -eq 0 ]
