#!/usr/bin/env bash
# Runs one test program with a private HOME and private XDG folders, removed
# afterwards, so no test sees the user's settings or another test's files.
set -u
# No session bus: no test reaches the desktop keyring of whoever runs it.
unset DBUS_SESSION_BUS_ADDRESS
dir="$(mktemp -d "${TMPDIR:-/tmp}/mwtest.XXXXXXXX")"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/runtime" "$dir/tmp"
chmod 0700 "$dir/runtime"
export HOME="$dir/home"
export XDG_CONFIG_HOME="$dir/config"
export XDG_DATA_HOME="$dir/data"
export XDG_CACHE_HOME="$dir/cache"
export XDG_RUNTIME_DIR="$dir/runtime"
export TMPDIR="$dir/tmp"
"$@"
