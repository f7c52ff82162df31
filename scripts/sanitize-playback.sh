#!/usr/bin/env bash
# The engine's playback tests and the windowed player's tests under ASan and
# UBSan: movies closed while they play, hosts and players destroyed with
# their movies open.
#
#   scripts/sanitize-playback.sh
exec "$(dirname "${BASH_SOURCE[0]}")/sanitize-tests.sh" engine_playback engine_reelvane quicktime_movieplayer
