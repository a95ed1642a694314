#!/usr/bin/env bash
# The whole show rendered offline twice with one seed: exit code, console text, the scene
# timeline in the trace, the closing fade, sound in every scene, and identical files.
# Usage: show_render.sh BUILD_DIR
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
show=$build/show
if [ ! -f "$show/zorbel2.s3m" ] || [ ! -d "$show/data" ]; then
  echo "no generated show folder in $show" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/zorbeline" --render "$work/first" --seed 4242 --frames-every 100 --show-dir "$show" \
  >"$work/first.out" 2>"$work/first.err" || { echo "first run failed with $?" >&2; cat "$work/first.err" >&2; exit 1; }

# The second run writes frame 0 and the very last frame, so the fade's end can be seen.
last=$(tail -n 1 "$work/first/trace.tsv" | cut -f 1)
"$build/zorbeline" --render "$work/second" --seed 4242 --frames-every "$last" --show-dir "$show" \
  >"$work/second.out" 2>"$work/second.err" || { echo "second run failed with $?" >&2; cat "$work/second.err" >&2; exit 1; }

python3 "$here/check_show_render.py" "$work/first" "$work/first.out" "$work/second" "$work/second.out" "$last"
