#!/usr/bin/env bash
# zorbeline's command line as a user meets it: a usage error is one line and exit code 2;
# --help exits 0; an empty --ultrasnd says in one line that there is no card; the test
# pattern's render writes audio.wav beside its frames.
# Usage: command_line.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

set +e
"$build/zorbeline" --scale 0 >"$work/usage.out" 2>"$work/usage.err"
code=$?
set -e
[ "$code" -eq 2 ] || fail "a usage error exited with $code"
[ "$(cat "$work/usage.err")" = "zorbeline: --scale: 0 is outside 1 to 16 (zorbeline --help lists the options)" ] ||
  fail "usage error: $(cat "$work/usage.err")"
[ ! -s "$work/usage.out" ] || fail "a usage error wrote to standard output"

"$build/zorbeline" --help >"$work/help.out" || fail "--help exited with $?"
grep -q -- "--keys .*the keys: esc, enter, A-Z" "$work/help.out" || fail "--help does not list the key names"

"$build/zorbeline" --test-pattern --render "$work/pattern" --ultrasnd "" --frames-every 1000 \
  >"$work/pattern.out" 2>"$work/pattern.err" || fail "the test pattern's render exited with $?"
[ "$(grep -c 'no sound card' "$work/pattern.err")" -eq 1 ] || fail "no line about the missing card: $(cat "$work/pattern.err")"
python3 - "$work/pattern/audio.wav" <<'PY' || fail "the test pattern's audio.wav"
import sys, wave
with wave.open(sys.argv[1]) as w:
    seconds = w.getnframes() / w.getframerate()
    assert w.getnchannels() == 2 and w.getframerate() == 44100, (w.getnchannels(), w.getframerate())
    assert 3.0 <= seconds < 3.1, seconds  # the offline test pattern's 3 s from power-on
PY
[ -f "$work/pattern/frame000000.png" ] || fail "the test pattern's render wrote no frame"
echo "command line: all checks passed"
