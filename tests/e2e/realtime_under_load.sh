#!/usr/bin/env bash
# The show in real time on a busy machine: a virtual X display, a real sound server (a
# PulseAudio null sink, which plays at a real clock) in a private runtime folder, and a busy
# loop on every core. The show runs for 20 s and Escape ends it; its --trace must show no
# underrun, virtual time within 1 % of wall time, picture and sound within 30 ms of each other
# (99th percentile), and at least 95 % of min(70, the display's refresh) frames presented a
# second. gf1play's real-time play says its underruns too. Skipped (exit 77) where no display
# or sound server can be started.
# Usage: realtime_under_load.sh BUILD_DIR
set -euo pipefail

build=$1
show=$build/show
seconds=20
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$show/zorbel2.s3m" ] || skip "no generated show folder in $show"
for tool in Xvfb pulseaudio pactl python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps test)"
done

# The sound server, private to this test: its own runtime folder and home, no default
# configuration, one null sink and the local socket.
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER PULSE_SINK
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
  --load="module-null-sink sink_name=test_sink" --load="module-native-protocol-unix" \
  >"$work/pulseaudio.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || skip "no sound server could be started: $(tail -n 3 "$work/pulseaudio.log" | tr '\n' ' ')"
export SDL_AUDIODRIVER=pulseaudio

# The display: Xvfb picks a free display number and writes it to the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=$(timeout 20 head -n 1 "$work/display" || true)
[ -n "$display" ] || skip "no virtual display could be started: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
export DISPLAY=:$display
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# gf1play's real time says its underruns when it ends.
"$build/gf1play" "$show/zorbel2.s3m" --max-seconds 2 </dev/null >"$work/gf1play.out" 2>"$work/gf1play.err" \
  || fail "gf1play exited with $?: $(cat "$work/gf1play.err")"
grep -Eq '^audio: [0-9]+ underruns$' "$work/gf1play.err" || fail "gf1play did not say its underruns: $(cat "$work/gf1play.err")"

# Every core busy, at the user's usual priority, as a build beside the show would be.
cores=$(nproc)
if command -v stress-ng >/dev/null; then
  stress-ng --cpu "$cores" --quiet &
  pids+=($!)
else
  for _ in $(seq "$cores"); do
    bash -c 'while :; do :; done' &
    pids+=($!)
  done
fi

set +e
timeout $((seconds + 60)) "$build/zorbeline" --show-dir "$show" --seed 18 --trace "$work/trace.tsv" \
  --keys "$seconds.0:esc-down" >"$work/out" 2>"$work/err"
code=$?
set -e
cat "$work/err"
[ "$code" -eq 0 ] || fail "zorbeline exited with $code"
grep -q '^audio: 0 underruns$' "$work/err" || fail "underruns: $(grep '^audio:' "$work/err" || echo 'none reported')"

refresh=$(sed -n 's/^zorbeline: renderer .*, display \([0-9]*\) Hz.*/\1/p' "$work/err")
[ -n "$refresh" ] || fail "zorbeline did not say its display's refresh"

python3 - "$work/trace.tsv" "$refresh" "$cores" <<'EOF'
import sys

path, refresh, cores = sys.argv[1], float(sys.argv[2]), sys.argv[3]
lines = open(path).read().splitlines()
header = lines[0].split("\t")
assert header == ["frame", "seconds", "order", "row", "scene", "presented", "heard", "underruns"], header
rows = [line.split("\t") for line in lines[1:]]
shown = [(float(r[1]), float(r[5]), float(r[6])) for r in rows if r[5] and r[6]]
if len(shown) < 100:
    sys.exit(f"FAIL: only {len(shown)} frames presented")
underruns = max(int(r[7]) for r in rows)
(v0, w0, _), (v1, w1, _) = shown[0], shown[-1]
rate = (v1 - v0) / (w1 - w0)
offsets = sorted(abs(v - h) * 1000 for v, _, h in shown)
p99 = offsets[int(0.99 * (len(offsets) - 1))]
fps = (len(shown) - 1) / (w1 - w0)
wanted = 0.95 * min(70.0, refresh)
print(f"{cores} cores loaded; {len(rows)} frames made, {len(shown)} presented in {w1 - w0:.2f} s: "
      f"{fps:.1f} a second (at least {wanted:.1f}); virtual/wall {rate:.4f}; "
      f"A/V offset median {offsets[len(offsets) // 2]:.1f} ms, p99 {p99:.1f} ms, max {offsets[-1]:.1f} ms; "
      f"underruns {underruns}")
failures = []
if underruns != 0:
    failures.append(f"{underruns} underruns in the trace")
if abs(rate - 1) > 0.01:
    failures.append(f"virtual time ran at {rate:.4f} of wall time")
if p99 >= 30:
    failures.append(f"A/V offset p99 {p99:.1f} ms")
if fps < wanted:
    failures.append(f"{fps:.1f} frames presented a second")
if failures:
    sys.exit("FAIL: " + "; ".join(failures))
EOF
echo "real time under load: all checks passed"
