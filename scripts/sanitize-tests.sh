#!/usr/bin/env bash
# Builds the named test programs (and the engine library they may load) with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs
# each once; stops at the first report.
#
#   scripts/sanitize-tests.sh TEST [TEST ...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 TEST [TEST ...]" >&2; exit 2; }

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-sanitize"
FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
TESTS=("$@")

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j4 --target reelvane "${TESTS[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-qt.supp:print_suppressions=0"
export REELVANE_PATH="$BUILD/lib/libreelvane.so"
for test in "${TESTS[@]}"; do
  QT_QPA_PLATFORM=offscreen "$ROOT/tests/support/isolate.sh" "$BUILD/tests/$test" -silent
done
echo "sanitize: clean (${TESTS[*]})"
