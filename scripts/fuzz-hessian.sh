#!/usr/bin/env bash
# Builds the Hessian reply fuzz driver and the Hessian tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs
# them: the fuzz driver for a bounded time (default 60 s), then the tests.
#
#   scripts/fuzz-hessian.sh [seconds] [seed]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
SEED="${2:-$(date +%s)}"
BUILD="$ROOT/build-sanitize"
FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j4 --target hessian_fuzz upload_hessianvalues upload_hessianwire upload_pexaruapi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "fuzz-hessian: seed $SEED for $SECONDS_TO_RUN s"
"$BUILD/tests/hessian_fuzz" --seed "$SEED" --seconds "$SECONDS_TO_RUN"
# The test programs start the Qt offscreen platform, which keeps a few
# allocations to the end of the process.
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-qt.supp:print_suppressions=0"
for test in upload_hessianvalues upload_hessianwire upload_pexaruapi; do
  QT_QPA_PLATFORM=offscreen "$ROOT/tests/support/isolate.sh" "$BUILD/tests/$test" -silent
done
echo "fuzz-hessian: clean"
