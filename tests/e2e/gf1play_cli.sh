#!/bin/bash
# gf1play's command line end to end: usage errors are one line and exit code 2; a list plays
# past a file that does not load and exits 1; --info's duration is what --wav renders; --start
# lands on the samples of the whole render; --loops counts its passes; the default gain is the
# one --help gives, applied to the card's 0 dB output; a WAV stream on standard output reads in
# sox and ffmpeg where they are installed; --out names formats by extension and fills a
# folder; nothing is left behind by a failed render.
set -u
build="${1:?build folder}"
gf1play="$build/gf1play"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- usage errors: one line each, exit 2 -------------------------------------------------
usage_case() {
  local expect="$1"
  shift
  local err code
  err=$("$gf1play" "$@" 2>&1 >/dev/null)
  code=$?
  [ "$code" -eq 2 ] || fail "gf1play $*: exit $code, not 2"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "gf1play $*: more than one line: $err"
  printf '%s' "$err" | grep -q -- "$expect" || fail "gf1play $*: '$err' does not say '$expect'"
  printf '%s' "$err" | grep -q -- "--help" || fail "gf1play $*: '$err' does not point to --help"
}
usage_case "not expected: --bogus" --bogus x.mod
usage_case "no module file given"
usage_case "outside 0.001 to 86400" x.mod --max-seconds -1
usage_case "not a number" x.mod --loops abc
usage_case "outside -128 to 127" x.mod --separation 500
usage_case "for ever" x.mod --loops 0 --wav "$work/x.wav"
usage_case "takes one module" a.mod b.mod --out "$work/x.wav"
usage_case "name it .wav" x.mod --out "$work/x.mp3"
usage_case "WAV stream only" x.mod --out - --format flac
usage_case "excludes" x.mod --start 3 --start-order 2
"$gf1play" --help | grep -q -- "--gain" || fail "--help does not list --gain"

mapfile -t modules < <("$(dirname "$0")/../../scripts/installed-modules" mod)
if [ ${#modules[@]} -eq 0 ]; then
  echo "SKIP: no MOD module installed; install them with: scripts/install-deps modules"
  [ "$failures" -eq 0 ] && echo "all passed"
  exit $((failures > 0))
fi
song="${modules[0]}"
for f in "${modules[@]}"; do [ "$(basename "$f")" = tecnoballz.mod ] && song="$f"; done

# --- a list with a file that does not load ------------------------------------------------
mkdir "$work/folder"
: > "$work/empty.mod"
out=$(ULTRASND= "$gf1play" "$work/absent.mod" "$work/folder" "$work/empty.mod" "$song" --max-seconds 0.3 \
      </dev/null 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "a list with bad files exited $code, not 1"
echo "$out" | grep -q "absent.mod: File not found" || fail "no 'File not found' line: $out"
echo "$out" | grep -q "folder: Is a directory" || fail "no 'Is a directory' line: $out"
printf '# a list\n\n%s\n' "$song" > "$work/list.txt"
ULTRASND= "$gf1play" --playlist "$work/list.txt" --max-seconds 0.2 </dev/null >/dev/null 2>&1 ||
  fail "a playlist of one good module exited non-zero"

# --- duration, the render's length and the start --------------------------------------------
duration=$("$gf1play" "$song" --info | sed -n 's/^duration: //p')
"$gf1play" "$song" --wav "$work/whole.wav" 2>/dev/null || fail "--wav failed"
"$gf1play" "$song" --wav "$work/from30.wav" --start 30 2>/dev/null || fail "--wav --start 30 failed"
"$gf1play" "$song" --wav "$work/twice.wav" --loops 2 2>/dev/null || fail "--wav --loops 2 failed"
python3 - "$work" "$duration" <<'PY' || fail "lengths or the start's samples do not match"
import sys, wave
work, duration = sys.argv[1], float(sys.argv[2])
def frames(name):
    with wave.open(f"{work}/{name}") as w:
        return w.getnframes(), w.readframes(w.getnframes())
n, whole = frames("whole.wav")
ok = True
if abs(n / 44100 - duration) > 0.02:  # one tick
    print(f"--info says {duration} s, --wav renders {n / 44100:.3f} s"); ok = False
m, start = frames("from30.wav")
offset = (n - m) * 4
if abs((n - m) / 44100 - 30) > 0.02 or whole[offset:] != start:
    print(f"--start 30: {m} frames that are not the last {m} of {n}"); ok = False
t, _ = frames("twice.wav")
if t < 1.5 * n:
    print(f"--loops 2: {t} frames against {n} for one pass"); ok = False
sys.exit(0 if ok else 1)
PY
# --- the default gain: the card's 0 dB output scaled by what --help says --------------------
default_db=$("$gf1play" --help | sed -n 's/.*--gain.*(default \([-0-9.]*\)).*/\1/p')
[ -n "$default_db" ] || fail "--help gives no default gain"
"$gf1play" "$song" --wav "$work/zero.wav" --gain 0 --max-seconds 20 2>/dev/null || fail "--gain 0 failed"
"$gf1play" "$song" --wav "$work/default.wav" --max-seconds 20 2>/dev/null || fail "the default gain failed"
python3 - "$work" "${default_db:-0}" <<'PY' || fail "the default render is not the 0 dB render at the default gain"
import sys, wave
from array import array
work, db = sys.argv[1], float(sys.argv[2])
def samples(name):
    with wave.open(f"{work}/{name}") as w:
        return array("h", w.readframes(w.getnframes()))
zero, default = samples("zero.wav"), samples("default.wav")
factor = 10 ** (db / 20)
rails = lambda s: s.count(32767) + s.count(-32768)
# Where the 0 dB render did not clip, the default is its sample times the gain (to the rounding).
off = sum(1 for a, b in zip(zero, default) if abs(a) < 32767 and abs(round(a * factor) - b) > 1)
ok = len(zero) == len(default) and off == 0 and db < 0 and rails(default) <= rails(zero)
if not ok:
    print(f"default {db} dB: {len(default)} samples against {len(zero)}, {off} not scaled, "
          f"clipped {rails(default)} against {rails(zero)} at 0 dB")
sys.exit(0 if ok else 1)
PY
if "$gf1play" "$song" --wav "$work/late.wav" --start 100000 2>/dev/null; then fail "--start past the end exited 0"; fi
[ ! -e "$work/late.wav" ] || fail "--start past the end left a file"
if "$gf1play" "$work/absent.mod" --wav "$work/absent.wav" 2>/dev/null; then fail "a missing module rendered"; fi
[ -z "$(ls -A "$work" | grep -i absent)" ] || fail "a missing module left a file behind"

# --- formats and streams -------------------------------------------------------------------
"$gf1play" "$song" --out "$work/x.flac" --max-seconds 2 2>/dev/null || fail "--out x.flac failed"
file "$work/x.flac" 2>/dev/null | grep -qi flac || head -c 4 "$work/x.flac" | grep -q fLaC || fail "x.flac is not FLAC"
"$gf1play" "${modules[@]:0:2}" --out "$work/renders/" --format ogg --max-seconds 1 2>/dev/null ||
  fail "--out DIR/ --format ogg failed"
for f in "${modules[@]:0:2}"; do
  stem=$(basename "${f%.*}")
  [ -s "$work/renders/$stem.ogg" ] || fail "--out DIR/ wrote no $stem.ogg"
done
"$gf1play" "$song" --out - --max-seconds 2 2>/dev/null > "$work/stream.wav" || fail "--out - failed"
head -c 4 "$work/stream.wav" | grep -q RIFF || fail "standard output is not a WAV stream"
if command -v sox >/dev/null; then
  seconds=$("$gf1play" "$song" --out - --max-seconds 2 2>/dev/null | sox -t wav - -n stat 2>&1 | sed -n 's/^Length (seconds): *//p')
  awk -v s="$seconds" 'BEGIN { exit !(s > 1.99 && s < 2.01) }' || fail "sox read $seconds s from the stream"
fi
if command -v ffmpeg >/dev/null; then
  "$gf1play" "$song" --wav - --max-seconds 2 2>/dev/null | ffmpeg -v error -i - -f null - ||
    fail "ffmpeg cannot read the stream"
fi

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
