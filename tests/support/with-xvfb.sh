#!/usr/bin/env bash
# Runs one command on a private Xvfb display of the given screen size
# ("1600x1000x24"). The X server picks a free display number itself
# (-displayfd), so tests that run at the same time never share or race for
# a display; the server ends with the command.
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 WIDTHxHEIGHTxDEPTH command [args...]" >&2
    exit 2
fi
screen="$1"
shift
dir="$(mktemp -d "${TMPDIR:-/tmp}/mwxvfb.XXXXXXXX")"
fifo="$dir/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" 2>"$dir/xvfb.log" &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
display=""
# The server writes its display number once it accepts connections.
if ! read -r -t 30 display <"$fifo" || [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY
"$@"
