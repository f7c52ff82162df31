#!/usr/bin/env bash
# Installs everything the project needs on a Debian 12 machine: the Debian
# packages listed in scripts/debian-packages.txt and the map library from the
# npm registry. Quick and quiet when everything is already present.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LEAFLET_VERSION="1.9.4"
NPM_PREFIX="$ROOT/.deps/npm"

mapfile -t packages < <(grep -v '^\s*#' "$ROOT/scripts/debian-packages.txt" | sed 's/\s.*//' | grep -v '^$')

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# The map library comes from npm; Debian's nodejs is used only when the
# machine has no node and npm of its own.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$NPM_PREFIX/node_modules/leaflet/dist/leaflet.js" ] \
   || ! grep -q "\"version\": \"$LEAFLET_VERSION\"" "$NPM_PREFIX/node_modules/leaflet/package.json"; then
  echo "install-deps: installing leaflet@$LEAFLET_VERSION"
  mkdir -p "$NPM_PREFIX"
  npm install --silent --no-audit --no-fund --no-save --prefix "$NPM_PREFIX" "leaflet@$LEAFLET_VERSION"
fi
