#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ (the MW_SANITIZE option: the program, the modules, the
# engine library and the tests) and runs the tests there, headless. A report
# aborts the process that makes it and fails its test; every report, from a
# test or from a program a test starts, is listed at the end.
#
#   scripts/sanitize-tests.sh                  all tests
#   scripts/sanitize-tests.sh TEST [TEST ...]  the named tests only
#
# MW_SANITIZE_JOBS sets how many tests run at once (default 6).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-sanitize"
REPORTS="$BUILD/sanitizer-reports"
JOBS="${MW_SANITIZE_JOBS:-6}"
TESTS=("$@")

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_SANITIZE=ON -DMW_BUILD_BENCHMARKS=OFF >/dev/null
if [ ${#TESTS[@]} -gt 0 ]; then
  cmake --build "$BUILD" -j4 --target reelvane mirrowscape "${TESTS[@]}"
  select=(-R "^($(IFS='|'; echo "${TESTS[*]}"))\$")
else
  cmake --build "$BUILD" -j4
  select=()
fi

rm -rf "$REPORTS"
mkdir -p "$REPORTS"
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "${select[@]}" || status=$?

shopt -s nullglob
reports=("$REPORTS"/report.*)
for report in "${reports[@]}"; do
  echo "=== $report"
  cat "$report"
done
echo "sanitize: ${#reports[@]} report(s) in $REPORTS"
if [ "$status" -ne 0 ] || [ ${#reports[@]} -gt 0 ]; then
  exit 1
fi
echo "sanitize: clean"
