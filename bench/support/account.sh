# Sourced by the benchmarks that run the real program.
#   bench_account DIR LIBRARY   a private account (home, settings, data, cache
#                               and runtime folders) whose library is LIBRARY
#   bench_card CARD             a camera card for MIRROWSCAPE_FAKE_VOLUMES;
#                               its movies go into CARD/DCIM/100MEDIA
#   bench_in DIR [VOLUMES] COMMAND...   runs COMMAND in the account DIR (and
#                               with the fake volumes folder VOLUMES when it
#                               is not empty), offscreen unless BENCH_DISPLAY
#                               names an X display
bench_account() {
  local dir="$1" library="$2"
  mkdir -p "$dir/home" "$dir/config/TRAVLEN" "$dir/data/TRAVLEN/Mirrowscape" "$dir/cache" "$dir/runtime" "$library"
  chmod 700 "$dir/runtime"
  printf '[General]\nCheckServerUrl=http://127.0.0.1:9/check/\nEventTrackerServerUrl=http://127.0.0.1:9/feedback/\n' \
    > "$dir/data/TRAVLEN/Mirrowscape/travlenSettings.ini"
  printf '[PREFERENCES]\nlibraryLocation=%s\n' "$library" > "$dir/config/TRAVLEN/Mirrowscape.conf"
}

bench_card() {
  local card="$1"
  mkdir -p "$card/DCIM/100MEDIA"
  printf 'label=CAM\nvid=0D64\npid=1900\n' > "$card/volume.ini"
  printf 'FW version:1900 V3.00\r\nCAMERA NAME:Alpha\r\nCUID:1111\r\n' > "$card/FW_RTC.txt"
}

bench_in() {
  local dir="$1" volumes="$2"
  shift 2
  local platform=(QT_QPA_PLATFORM=offscreen)
  [ -n "${BENCH_DISPLAY:-}" ] && platform=(QT_QPA_PLATFORM=xcb DISPLAY="$BENCH_DISPLAY")
  env HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
    XDG_RUNTIME_DIR="$dir/runtime" "${platform[@]}" ${volumes:+MIRROWSCAPE_FAKE_VOLUMES="$volumes"} "$@"
}
