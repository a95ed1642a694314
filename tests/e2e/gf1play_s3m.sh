#!/bin/bash
# gf1play end to end on the installed S3M modules: each renders offline with --wav, the WAV's
# length is the song's (within 2 % of openmpt123's first subsong when that is installed), a
# missing file fails with its LoadError text, --info prints its facts, and real-time play with
# standard output not a terminal prints no status line.
set -u
build="${1:?build folder}"
gf1play="$build/gf1play"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mapfile -t modules < <("$(dirname "$0")/../../scripts/installed-modules" s3m)
if [ ${#modules[@]} -eq 0 ]; then
  echo "SKIP: no S3M module installed; install them with: scripts/install-deps modules"
  exit 0
fi

# "mm:ss.sss" -> seconds
to_seconds() { awk -F: '{ printf "%.3f", $1 * 60 + $2 }'; }

for f in "${modules[@]}"; do
  name=$(basename "$f")
  if ! log=$("$gf1play" "$f" --wav "$work/$name.wav" 2>&1); then
    fail "$name: gf1play --wav exited non-zero: $log"
    continue
  fi
  ours=$(echo "$log" | sed -n 's/.*: \([0-9.]*\) s.*/\1/p')
  bytes=$(stat -c %s "$work/$name.wav")
  wav=$(awk -v b="$bytes" 'BEGIN { printf "%.3f", (b - 44) / (44100 * 4) }')
  # The WAV holds the rendered time (to the millisecond the log prints).
  if ! awk -v a="$ours" -v b="$wav" 'BEGIN { exit !(a - b < 0.002 && b - a < 0.002) }'; then
    fail "$name: WAV is $wav s, the run $ours s"
  fi
  if command -v openmpt123 >/dev/null; then
    theirs=$(openmpt123 --info --subsong 0 "$f" 2>/dev/null | sed -n 's/^Duration\.*: //p' | to_seconds)
    if ! awk -v a="$ours" -v b="$theirs" 'BEGIN { d = (a - b) / b; exit !(d < 0.02 && d > -0.02) }'; then
      fail "$name: $ours s against openmpt123's $theirs s"
    fi
    echo "$name: $ours s (openmpt123 $theirs s)"
  else
    echo "$name: $ours s"
  fi
done

first="${modules[0]}"
if out=$("$gf1play" "$work/absent.s3m" 2>&1); then fail "a missing file exited 0"; fi
echo "$out" | grep -q "File not found" || fail "a missing file said: $out"

info=$("$gf1play" "$first" --info) || fail "--info exited non-zero"
for key in "format: S3M" "name:" "channels:" "used channels:" "orders:" "patterns:" "instruments:" \
           "restart:" "speed:" "tempo:" "global volume:" "module bytes:"; do
  echo "$info" | grep -q "^$key" || fail "--info has no '$key' line"
done

status=$(ULTRASND= "$gf1play" "$first" --max-seconds 0.5 </dev/null 2>/dev/null) || fail "real-time play exited non-zero"
[ -z "$status" ] || fail "real-time play printed to a non-terminal: $status"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
