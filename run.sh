#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$ROOT"
"$ROOT/scripts/install-deps.sh"
export CCACHE_BASEDIR="$ROOT"
BUILD_DIR="${MW_RUN_BUILD_DIR:-$ROOT/build-release}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMW_BUILD_TESTS=OFF -DMW_BUILD_BENCHMARKS=OFF >/dev/null
# Qt's moc step of an existing build misses Q_OBJECT headers that were added
# to a globbed folder since; forgetting its time stamps makes it look again.
find "$BUILD_DIR" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$BUILD_DIR" -j "$(nproc)" --target mirrowscape
exec "$BUILD_DIR/bin/mirrowscape" "$@"
