#!/usr/bin/env bash
# Runs a preview program (first argument) as a user would, with a scratch
# HOME and XDG folders standing for the user's own, and fails when the
# program failed or left anything in them or in the temporary folder. The
# program gets a scratch folder for its pictures as its argument.
set -u
program="$1"
dir="$(mktemp -d "${TMPDIR:-/tmp}/mwhome.XXXXXXXX")"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/tmp" "$dir/pictures"
HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
    TMPDIR="$dir/tmp" "$program" "$dir/pictures"
status=$?
if [ "$status" -ne 0 ]; then
    echo "the program ended with $status"
    exit 1
fi
left="$(find "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/tmp" -mindepth 1)"
if [ -n "$left" ]; then
    echo "left in the user's folders:"
    echo "$left"
    exit 1
fi
exit 0
