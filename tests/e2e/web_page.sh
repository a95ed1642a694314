#!/usr/bin/env bash
# The web build in a real browser: make web builds the site, then headless Chromium checks
# that the show's page draws the desktop render's frames and plays its sound for the same
# seed, keeps time in real time, ends on Escape with the banner, and that the module page
# plays a module and shows the player's error for a file that is not one.
# Usage: web_page.sh BUILD_DIR. Exits 77 (skipped) where the web toolchain is missing.
set -uo pipefail

build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

skip() { echo "SKIP: $*"; exit 77; }

"$source_dir/scripts/install-deps" web >/dev/null 2>&1 || true
command -v em++ >/dev/null || skip "no Emscripten (scripts/install-deps web installs it)"
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
chromedriver=${CHROMEDRIVER:-$(command -v chromedriver || true)}
[ -n "$chromium" ] || skip "no chromium (scripts/install-deps web installs it, or set CHROMIUM)"
[ -n "$chromedriver" ] || skip "no chromedriver (scripts/install-deps web installs chromium-driver)"
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import selenium' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || skip "no python3 with selenium (scripts/install-deps web installs python3-selenium)"

# An XM where there is one: its card runs at another rate than the show's.
module=$("$source_dir/scripts/installed-modules" xm | head -n 1)
[ -n "$module" ] || module=$("$source_dir/scripts/installed-modules" | head -n 1)
[ -n "$module" ] || { echo "FAIL: no installed module to play (scripts/install-deps modules)"; exit 1; }
duration=$("$build/gf1play" --info "$module" | sed -n 's/^duration: //p')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The site, built as the README says, into folders of the test's own.
started=$(date +%s.%N)
if ! make -C "$source_dir" web BUILD="$build" WEB_BUILD="$build/web-build" WEB_SITE="$work/site" \
  >"$work/make.log" 2>&1; then
  tail -n 40 "$work/make.log"
  echo "FAIL: make web"
  exit 1
fi
echo "make web: $(awk "BEGIN { printf \"%.1f\", $(date +%s.%N) - $started }") s"

# The desktop's render of the same seed: its frames every 1000 and its audio.wav.
seed=4242
seconds=80
if ! "$build/zorbeline" --render "$work/desktop" --seed $seed --seconds $seconds --frames-every 1000 \
  >"$work/desktop.log" 2>&1; then
  cat "$work/desktop.log"
  echo "FAIL: the desktop render"
  exit 1
fi
frames=$(cd "$work/desktop" && ls frame*.png | sed 's/frame0*\([0-9]\)/\1/; s/\.png//' | sort -n | paste -sd, -)
scenes=$(awk -F'\t' 'NR > 1 && ($1 % 1000) == 0 { print $5 }' "$work/desktop/trace.tsv" | sort -u | paste -sd, -)
echo "comparing frames $frames (scenes $scenes)"

"$python" "$here/check_web_page.py" --site "$work/site" --desktop "$work/desktop" --seed $seed \
  --seconds $seconds --frames "$frames" --module "$module" --duration "$duration" --chromium "$chromium" --chromedriver "$chromedriver"
