#!/usr/bin/env bash
# The session file goals, side by side with the peers in one run: a 10^7-sample
# .sr of sigrok's demo pattern (8 channels, written by sigrok-cli)
#   - exec to the first complete picture under Xvfb beside PulseView opening it;
#   - -e and -v beside sigrok-cli converting it to CSV and VCD;
# then the change finding alone beside libsigrok's demo delivery (Google Benchmark).
#
#   bash bench/session.sh [BUILD_DIR]      (default build-release)
#   RUNS=7 bash bench/session.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build-release}")
runs=${RUNS:-7}
for f in sigtrace sigtrace-sim sigtrace_bench sigtrace_benchrun; do
  [ -x "$build/$f" ] || { echo "$build/$f is missing; build first" >&2; exit 2; }
done
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is missing (tools/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
sigrok-cli -d demo:analog_channels=0 --config samplerate=10M --samples 10000000 -o big.sr

echo "== exec to the first complete picture under Xvfb (1280x1024), $runs runs each, and peak memory"
display=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
peers=()
command -v pulseview >/dev/null && peers=(-- pulseview big.sr) || echo "(pulseview is not installed: no peer)"
DISPLAY=$display "$build/sigtrace_benchrun" frame "$runs" -- "$build/sigtrace-sim" big.sr "${peers[@]}" \
  2> >(grep -v -e '^Acquisition took' -e '^QStandardPaths' >&2)

echo
echo "== -e and -v, whole process, $runs runs each, medians; the ratio column is to sigtrace's time"
"$build/sigtrace_benchrun" exit "$runs" -- "$build/sigtrace" -e big.sr -- sigrok-cli -i big.sr -O csv -o big.csv \
  2> >(grep -v "changes fall into the microsecond" >&2)
"$build/sigtrace_benchrun" exit "$runs" -- "$build/sigtrace" -v big.sr -- sigrok-cli -i big.sr -O vcd -o big2.vcd

echo
echo "== The change finding alone, and libsigrok's demo delivery through sigtrace-sr.so"
"$build/sigtrace_bench" --benchmark_filter='ChangeFinding|DemoDelivery' 2>/dev/null | grep -E 'BM_|^Run on'
