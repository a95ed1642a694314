#!/bin/bash
# Damaged modules: the installed real modules cut short at several points and with bytes
# flipped in their headers and anywhere, each run through a short gf1play --info and --wav.
# Every run ends with exit code 0 (loaded, perhaps cut short) or 1 (a LoadError), in time,
# and without a sanitizer report; given a sanitizer build folder this checks the loaders'
# memory safety on real damage. The damage is the same on every run (seeded by file name).
set -u
build="${1:?build folder}"
gf1play="$build/gf1play"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

modules=()
while IFS= read -r f; do modules+=("$f"); done < <("$(dirname "$0")/../../scripts/installed-modules")
if [ ${#modules[@]} -eq 0 ]; then
  echo "SKIP: no modules installed (scripts/install-deps modules)"
  exit 0
fi

mkdir "$work/damaged"
python3 - "$work/damaged" "${modules[@]}" <<'PY'
import os, random, sys
out = sys.argv[1]
for path in sys.argv[2:]:
    data = open(path, 'rb').read()
    name = os.path.basename(path)
    rng = random.Random(name)
    def write(label, content):
        with open(os.path.join(out, f"{name}.{label}"), 'wb') as f:
            f.write(content)
    # Inside the 1,084-byte header, then in the patterns and samples, and one byte short.
    n = len(data)
    for cut in sorted({1083, n * 3 // 10, n * 7 // 10, n * 97 // 100, n - 1}):
        write(f"cut{cut}", data[:cut])
    for label, count, span in (("head", 8, min(n, 1100)), ("any", 32, n)):
        damaged = bytearray(data)
        for _ in range(count):
            damaged[rng.randrange(span)] ^= rng.randrange(1, 256)
        write(f"flip-{label}", bytes(damaged))
PY

failures=0
files=0
loaded=0
check() {  # name, exit code, stderr file
  if [ "$2" -ne 0 ] && [ "$2" -ne 1 ]; then
    echo "FAIL: $1 exited with $2"; head -5 "$3"; failures=$((failures + 1))
  elif grep -qE 'Sanitizer|runtime error' "$3"; then
    echo "FAIL: $1: sanitizer report"; head -20 "$3"; failures=$((failures + 1))
  fi
}
for f in "$work"/damaged/*; do
  name=$(basename "$f")
  files=$((files + 1))
  timeout 60 "$gf1play" "$f" --info --max-seconds 1 >"$work/out" 2>"$work/err"
  rc=$?
  check "$name --info" "$rc" "$work/err"
  [ "$rc" -eq 0 ] || continue
  loaded=$((loaded + 1))
  # A file that ends early says so once on standard error and in a line of --info; the last
  # byte cut off a module is enough (every module's data reaches its end).
  warnings=$(grep -c 'cut short: ' "$work/err")
  if [ "$warnings" -ne "$(grep -c '^cut short: ' "$work/out")" ] || [ "$warnings" -gt 1 ]; then
    echo "FAIL: $name: $warnings warnings, --info says: $(grep '^cut short' "$work/out")"; failures=$((failures + 1))
  fi
  case "$name" in
    *.cut*) [ "$warnings" -eq 1 ] || { echo "FAIL: $name loaded as whole"; failures=$((failures + 1)); } ;;
  esac
  timeout 60 "$gf1play" "$f" --wav "$work/out.wav" --max-seconds 1 >/dev/null 2>"$work/err"
  check "$name --wav" "$?" "$work/err"
done
echo "damaged modules: $files files from ${#modules[@]} modules, $loaded loaded, $((files - loaded)) refused, $failures failures"
[ "$failures" -eq 0 ]
