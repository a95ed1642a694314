#!/usr/bin/env bash
# The command's other ends: Escape pressed through --keys, a folder without the module, and
# a real-time run where no display can be opened.
# Usage: show_ends.sh BUILD_DIR
set -euo pipefail

build=$1
show=$build/show
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
progress="eat mem/calc/init sound/load module/start sonz"
banner="zorbeline - thanks for watching - bye!"

# Escape held from 12 virtual seconds on: the show ends at its next CheckEscape, so no frame
# comes after the next refresh.
if [ -f "$show/zorbel2.s3m" ]; then
  "$build/zorbeline" --render "$work/esc" --seed 1 --frames-every 1000 --show-dir "$show" \
    --keys "12.0:esc-down" >"$work/esc.out" 2>"$work/esc.err" || fail "escape run exited with $?"
  [ "$(cat "$work/esc.out")" = "$progress"$'\n'"$banner" ] || fail "escape run console: $(cat "$work/esc.out")"
  last_seconds=$(tail -n 1 "$work/esc/trace.tsv" | cut -f 2)
  awk -v t="$last_seconds" 'BEGIN { exit !(t > 11.9 && t < 12.1) }' || fail "last frame at $last_seconds s, not at 12 s"
  scene=$(tail -n 1 "$work/esc/trace.tsv" | cut -f 5)
  [ "$scene" = 1 ] || fail "escape at 12 s ended in scene $scene"
else
  echo "no generated show folder in $show: escape run skipped" >&2
fi

# No module, and the folder's check skipped: the program's message in text mode, no frames,
# an empty trace, exit code 1 and the host's line naming the module.
mkdir -p "$work/empty"
set +e
"$build/zorbeline" --render "$work/none" --show-dir "$work/empty" --seed 1 --no-check >"$work/none.out" 2>"$work/none.err"
code=$?
set -e
[ "$code" -eq 1 ] || fail "run without a module exited with $code"
[ "$(cat "$work/none.out")" = "$progress"$'\n'"File not found" ] || fail "console without a module: $(cat "$work/none.out")"
[ "$(cat "$work/none.err")" = "zorbeline: zorbel2.s3m: File not found" ] || fail "host's line without a module: $(cat "$work/none.err")"
[ "$(wc -l <"$work/none/trace.tsv")" -eq 1 ] || fail "the trace of a run without graphics has rows"
! ls "$work/none"/frame*.png >/dev/null 2>&1 || fail "a run without graphics wrote frames"
[ -s "$work/none/audio.wav" ] || fail "no audio.wav"

# Real time without a display: one line that points to --render, exit code 1.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$build/zorbeline" --show-dir "$work/empty" --no-check \
  >"$work/nodisplay.out" 2>"$work/nodisplay.err"
code=$?
set -e
[ "$code" -ne 0 ] || fail "a run without a display exited with 0"
[ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] || fail "no-display message: $(cat "$work/nodisplay.err")"
grep -q -- "--render" "$work/nodisplay.err" || fail "no-display message does not point to --render"

# Left to choose its own driver, SDL falls back to one that shows nothing: that is no display
# either. (Libraries tried on the way may print lines of their own.)
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$build/zorbeline" --show-dir "$work/empty" --no-check \
  >"$work/fallback.out" 2>"$work/fallback.err"
code=$?
set -e
[ "$code" -eq 1 ] || fail "a run with only SDL's invisible drivers exited with $code"
grep -q "^zorbeline: no display.*--render" "$work/fallback.err" || fail "fallback message: $(cat "$work/fallback.err")"
echo "show ends: all checks passed"
