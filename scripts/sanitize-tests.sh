#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ (the MW_SANITIZE option: the program, the modules, the
# engine library and the tests) and runs the tests there, headless. A report
# aborts the process that makes it and fails its test; every report, from a
# test or from a program a test starts, is listed at the end.
#
# It first installs what is missing, as the test command (test.sh) does, so
# that a fresh clone builds the same resources (the map library among them).
#
#   scripts/sanitize-tests.sh                  all tests
#   scripts/sanitize-tests.sh TEST [TEST ...]  the named tests only: any name
#                                              that `ctest -N` lists
#
# MW_SANITIZE_JOBS sets how many tests run at once (default 6).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-sanitize"
REPORTS="$BUILD/sanitizer-reports"
JOBS="${MW_SANITIZE_JOBS:-6}"
TESTS=("$@")

cd "$ROOT"
"$ROOT/scripts/install-deps.sh"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_SANITIZE=ON -DMW_BUILD_BENCHMARKS=OFF >/dev/null
# A test's name is not a build target (several tests run one program, some
# run a script), and a test may start programs of other targets: everything
# is built, then the tests are chosen by their names.
cmake --build "$BUILD" -j4
select=()
if [ ${#TESTS[@]} -gt 0 ]; then
  mapfile -t known < <(ctest --test-dir "$BUILD" -N | sed -n 's/^ *Test *#[0-9]*: //p')
  pattern=""
  for name in "${TESTS[@]}"; do
    found=0
    for test in "${known[@]}"; do
      if [ "$test" = "$name" ]; then found=1; break; fi
    done
    if [ "$found" -eq 0 ]; then
      echo "sanitize: no test is named \"$name\" (see ctest --test-dir $BUILD -N)" >&2
      exit 2
    fi
    # The name matched as it is written, not as a pattern.
    escaped="$(printf '%s' "$name" | sed 's/[][\.^$*+?(){}|]/\\&/g')"
    pattern="${pattern:+$pattern|}$escaped"
  done
  select=(-R "^($pattern)\$")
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
