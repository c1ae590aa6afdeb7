#!/usr/bin/env bash
# The decoders' goal, measured side by side with libsigrokdecode in one run:
#   - each decoder of ours on 10^6 changes (Google Benchmark, in the process);
#   - the whole `sigtrace -a` process on the large capture of those changes
#     beside sigrok-cli decoding the same changes from their value change
#     dump at 10 MHz (25x the fastest edge rate, SPI's 400 000 edges a second),
#     the programs taking turns run after run;
#   - libsigrokdecode's pwm and timing through our module on that capture and
#     on a sparse one (10 pulses over 1000 s) beside sigrok-cli at the rate
#     that resolves each capture (166.7 MHz, 1 kHz);
#   - -a's peak memory on 10^7 changes beside sigrok-cli's and the capture's bytes;
#   - the window's peak memory with a uart band on those 10^7 changes (-p), beside it without one.
#
#   bash bench/decode.sh [BUILD_DIR]      (default build-release, a Release build)
#   RUNS=9 bash bench/decode.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build-release}")
runs=${RUNS:-5}
for f in sigtrace sigtrace_bench sigtrace_mkdecodeinput sigtrace_benchrun; do
  if [ ! -x "$build/$f" ]; then
    echo "$build/$f is missing; build first:" >&2
    echo "  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release && cmake --build build-release -j6" >&2
    exit 2
  fi
done

echo "== Decoding 10^6 changes in the process (Google Benchmark, medians of 9)"
"$build/sigtrace_bench" --benchmark_filter='^Decode' --benchmark_repetitions=9 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median|Benchmark'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/sigtrace_mkdecodeinput" "$work/DECODE.LDAT"
cd "$work"
"$build/sigtrace" -v DECODE.LDAT
if ! command -v sigrok-cli >/dev/null; then
  echo "(sigrok-cli is not installed: no peer)"
  exit 0
fi

# Ours, then sigrok-cli's, of the same decoder.
decoders=(
  "uart:rx=D0:baudrate=115200|uart:rx=D0:baudrate=115200 -A uart=rx-data"
  "spi:clk=D1:mosi=D2:miso=D3:cs=D4|spi:clk=D1:mosi=D2:miso=D3:cs=D4 -A spi=mosi-data:miso-data"
  "i2c:scl=D5:sda=D6|i2c:scl=D5:sda=D6 -A i2c=addr-data"
)
for d in "${decoders[@]}"; do
  ours=${d%%|*}
  theirs=${d#*|}
  echo
  echo "== ${ours%%:*}: sigtrace -a on the large capture beside sigrok-cli on its dump, $runs runs each, medians"
  # Both through a shell that sends the annotations to /dev/null.
  "$build/sigtrace_benchrun" exit "$runs" \
    -- sh -c "exec '$build/sigtrace' -a -P$ours DECODE.LDAT >/dev/null" \
    -- sh -c "exec sigrok-cli -i DECODE.VCD -I vcd:downsample=100 -P $theirs >/dev/null"
done

# libsigrokdecode's decoders, ours through the module at the rate it picks
# (every change of the line on a sample: 150.4 MHz here, 100 Hz on the sparse
# capture), sigrok-cli at the one that resolves the dump's nanoseconds.
"$build/sigtrace_mkdecodeinput" "$work/SPARSE.LDAT" sparse
"$build/sigtrace" -v SPARSE.LDAT
for d in "pwm:data=D0" "timing:data=D0"; do
  echo
  echo "== ${d%%:*} (libsigrokdecode): on the 10^6 changes, $runs runs each, medians"
  "$build/sigtrace_benchrun" exit "$runs" \
    -- sh -c "exec '$build/sigtrace' -a -P$d DECODE.LDAT >/dev/null" \
    -- sh -c "exec sigrok-cli -i DECODE.VCD -I vcd:downsample=6 -P $d >/dev/null"
  echo "== ${d%%:*} (libsigrokdecode): 10 pulses over 1000 s, $runs runs each, medians"
  "$build/sigtrace_benchrun" exit "$runs" \
    -- sh -c "exec '$build/sigtrace' -a -P$d SPARSE.LDAT >/dev/null" \
    -- sh -c "exec sigrok-cli -i SPARSE.VCD -I vcd:downsample=1000000 -P $d >/dev/null"
done

echo
"$build/sigtrace_mkdecodeinput" "$work/BIG.LDAT" 10
"$build/sigtrace" -v BIG.LDAT
echo "== -a on 10^7 changes (BIG.LDAT: $(($(stat -c %s BIG.LDAT) / 1048576)) MiB), uart, peak memory, $runs runs each"
"$build/sigtrace_benchrun" exit "$runs" \
  -- sh -c "exec '$build/sigtrace' -a -Puart:rx=D0:baudrate=115200 BIG.LDAT >/dev/null" \
  -- sh -c "exec sigrok-cli -i BIG.VCD -I vcd:downsample=100 -P uart:rx=D0:baudrate=115200 -A uart=rx-data >/dev/null"

echo
echo "== the window's first screen (-p) with a uart band on 10^7 changes beside it without one, peak memory, $runs runs each"
"$build/sigtrace_benchrun" exit "$runs" \
  -- sh -c "exec '$build/sigtrace' -p -Puart:rx=D0:baudrate=115200 -OBAND.PNG BIG.LDAT" \
  -- sh -c "exec '$build/sigtrace' -p -OPLAIN.PNG BIG.LDAT"
