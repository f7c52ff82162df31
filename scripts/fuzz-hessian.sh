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

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_SANITIZE=ON -DMW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target hessian_fuzz

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "fuzz-hessian: seed $SEED for $SECONDS_TO_RUN s"
"$BUILD/tests/hessian_fuzz" --seed "$SEED" --seconds "$SECONDS_TO_RUN"
exec "$ROOT/scripts/sanitize-tests.sh" upload_hessianvalues upload_hessianwire upload_pexaruapi
