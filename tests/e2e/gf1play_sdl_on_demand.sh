#!/bin/bash
# gf1play starts without SDL (an offline render never loads it) and loads it when it plays in
# real time: its binary needs no libSDL2, and real-time play through SDL's dummy driver opens
# a device rather than falling back to playing without sound.
set -u
build="${1:?build folder}"
gf1play="$build/gf1play"
module="$build/show/zorbel2.s3m"
[ -f "$module" ] || { echo "SKIP: no generated show module in $build/show"; exit 0; }
command -v readelf >/dev/null || { echo "SKIP: readelf is not installed"; exit 0; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if readelf -d "$gf1play" | grep -q 'NEEDED.*libSDL2'; then
  fail "gf1play loads libSDL2 at start: an SDL call it makes is missing from host/main/sdl_on_demand.cpp"
fi
if ! log=$(SDL_AUDIODRIVER=dummy timeout 60 "$gf1play" "$module" --max-seconds 1 </dev/null 2>&1 >/dev/null); then
  fail "real-time play exited non-zero: $log"
fi
case "$log" in
  *"without sound"*) fail "real-time play found no sound device: $log" ;;
esac

[ "$failures" -eq 0 ] && echo "gf1play loads SDL on demand: all checks passed"
exit $((failures > 0))
