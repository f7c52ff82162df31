#!/usr/bin/env bash
# The JSON kit, web record and fake-service wire-check tests under ASan and
# UBSan: random and mutated reply and request bytes go through the reader,
# every record and the wire checks.
#
#   scripts/sanitize-web.sh
exec "$(dirname "${BASH_SOURCE[0]}")/sanitize-tests.sh" web_tst_json web_tst_records web_tst_fakewire
