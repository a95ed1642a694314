#!/usr/bin/env bash
# cmake --install into a fresh prefix: both commands and the show's files, and the installed
# zorbeline runs the show from its installed folder with no options.
# Usage: install.sh BUILD_DIR
set -euo pipefail

build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for command in zorbeline gf1play; do
  [ -x "$prefix/bin/$command" ] || fail "no $command in $prefix/bin"
done
show=$prefix/share/zorbeline
# The installed show folder is the generated one, file for file (the tools tests check that
# the generated folder holds the show's list of its files).
diff -r "$build/show" "$show" >/dev/null || fail "the installed show folder differs from $build/show"

# Without --show-dir the installed command uses the installed folder, from any directory.
"$prefix/bin/zorbeline" --help | grep -q -- "--show-dir.*=$show" || fail "the installed default show folder is not $show"
cd "$prefix"
"$prefix/bin/zorbeline" --render "$prefix/render" --seed 3 --seconds 4 --frames-every 1000 \
  >"$prefix/out.txt" 2>/dev/null || fail "the installed show exited with $?"
[ "$(cat "$prefix/out.txt")" = "eat mem/calc/init sound/load module/start sonz" ] || fail "console: $(cat "$prefix/out.txt")"
[ "$(wc -l <"$prefix/render/trace.tsv")" -gt 100 ] || fail "the installed show displayed no frames"
echo "install: all checks passed"
