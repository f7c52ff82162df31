#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests headless.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$ROOT"
"$ROOT/scripts/install-deps.sh"
export CCACHE_BASEDIR="$ROOT"
# Objects built in another checkout (a fresh clone, a second work tree) are
# reused: the build folder's path is left out of the cache key.
export CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
BUILD_DIR="${MW_TEST_BUILD_DIR:-$ROOT/build}"
JOBS="$(nproc)"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
