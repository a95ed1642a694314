#!/usr/bin/env bash
# Damaged show folders, each of the show's files in eight ways (see damaged_show.py): the
# start-up check reports each in one line before the machine starts, and with --no-check the
# program's own reads fail at the same files. Then the folder-wide cases: no show folder, no
# data folder, and several damaged files at once.
# Usage: damaged_show.sh BUILD_DIR
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
show=$build/show
if [ ! -f "$show/zorbel2.s3m" ] || [ ! -d "$show/data" ]; then
  echo "no generated show folder in $show" >&2
  exit 1
fi
python3 "$here/damaged_show.py" "$build" --expect --jobs 3
python3 "$here/damaged_show.py" "$build" --expect --jobs 3 --no-check

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
run() {  # run NAME ARGS...: exit code in $code, output in $work/NAME.out and .err
  local name=$1
  shift
  set +e
  "$build/zorbeline" --render "$work/$name" --seed 1 --frames-every 100000 "$@" >"$work/$name.out" 2>"$work/$name.err"
  code=$?
  set -e
}

run no-folder --show-dir "$work/nowhere"
[ "$code" -eq 1 ] || fail "no show folder: exit $code"
[ "$(cat "$work/no-folder.err")" = "zorbeline: no show folder at $work/nowhere (see --show-dir)" ] ||
  fail "no show folder: $(cat "$work/no-folder.err")"
[ ! -s "$work/no-folder.out" ] || fail "no show folder: the machine started"

mkdir -p "$work/module-only"
cp "$show/zorbel2.s3m" "$work/module-only/"
run no-data --show-dir "$work/module-only"
[ "$code" -eq 1 ] || fail "no data folder: exit $code"
[ "$(cat "$work/no-data.err")" = "zorbeline: $work/module-only/data: no such folder" ] ||
  fail "no data folder: $(cat "$work/no-data.err")"

# Three files damaged: three lines, in the order the show reads them.
cp -r "$show" "$work/three"
rm "$work/three/data/pal1.pal"
head -c 100 "$show/data/ss.sss" >"$work/three/data/ss.sss"
python3 - "$work/three/data/kep.sci" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[4:8] = struct.pack("<HH", 65535, 65535)
open(path, "wb").write(data)
PY
run three --show-dir "$work/three"
[ "$code" -eq 1 ] || fail "three damaged files: exit $code"
expected="zorbeline: $work/three/data/kep.sci: a 65535 x 65535 picture (4294836224 pixel bytes) does not fit a 64000-byte buffer
zorbeline: $work/three/data/ss.sss: 100 bytes, where at least 32897 are needed
zorbeline: $work/three/data/pal1.pal: no such file"
[ "$(cat "$work/three.err")" = "$expected" ] || fail "three damaged files: $(cat "$work/three.err")"
echo "damaged show folders: all checks passed"
