#!/usr/bin/env bash
# The fuzz build's flags make UndefinedBehaviorSanitizer fatal: a fuzz target built with them
# stops at the first report (a non-zero exit that fails `make fuzz`) instead of printing it
# and going on. The target multiplies two 16-bit fields of its input as int, as a picture
# header's width and height once were.
# Usage: ubsan_is_fatal.sh CXX "COMPILE FLAGS" "LINK FLAGS"
set -euo pipefail

cxx=$1
compile=$2
link=$3
if ! command -v "$cxx" >/dev/null; then
  echo "no $cxx, the fuzz build's compiler: scripts/install-deps test installs it" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/target.cpp" <<'SOURCE'
#include <cstddef>
#include <cstdint>
#include <cstdio>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint16_t width = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  const std::uint16_t height = static_cast<std::uint16_t>(data[2] | data[3] << 8);
  const int product = width * height;  // past INT_MAX for 65,535 x 65,535
  std::printf("%d\n", product);
  return 0;
}
SOURCE
# shellcheck disable=SC2086  # the flags are words
"$cxx" $compile $link -fsanitize=fuzzer "$work/target.cpp" -o "$work/target" || fail "the target does not build"

printf '\x10\x00\x10\x00' >"$work/small"
printf '\xff\xff\xff\xff' >"$work/overflow"
"$work/target" "$work/small" >"$work/small.log" 2>&1 || fail "an input without undefined behaviour failed: $(tail -n 3 "$work/small.log")"
if "$work/target" "$work/overflow" >"$work/overflow.log" 2>&1; then
  fail "the overflow was reported and the run went on: $(grep -m1 'runtime error' "$work/overflow.log")"
fi
grep -q "runtime error: signed integer overflow" "$work/overflow.log" || fail "no UBSan report: $(tail -n 3 "$work/overflow.log")"
echo "fuzz build: UBSan reports are fatal"
