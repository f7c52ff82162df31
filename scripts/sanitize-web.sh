#!/usr/bin/env bash
# Builds the JSON kit, web record and fake-service wire-check tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs
# them (random and mutated reply and request bytes go through the reader,
# every record and the wire checks).
#
#   scripts/sanitize-web.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-sanitize"
FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
TESTS=(web_tst_json web_tst_records web_tst_fakewire)

export CCACHE_BASEDIR="$ROOT"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j4 --target "${TESTS[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-qt.supp:print_suppressions=0"
for test in "${TESTS[@]}"; do
  QT_QPA_PLATFORM=offscreen "$ROOT/tests/support/isolate.sh" "$BUILD/tests/$test" -silent
done
echo "sanitize-web: clean"
