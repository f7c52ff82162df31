#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$ROOT"
"$ROOT/scripts/install-deps.sh"
export CCACHE_BASEDIR="$ROOT"
# Objects built in another checkout (a fresh clone, a second work tree) are
# reused: the build folder's path is left out of the cache key.
export CCACHE_NOHASHDIR=1
BUILD_DIR="${MW_RUN_BUILD_DIR:-$ROOT/build-release}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMW_BUILD_TESTS=OFF -DMW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target mirrowscape
exec "$BUILD_DIR/bin/mirrowscape" "$@"
