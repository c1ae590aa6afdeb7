#!/usr/bin/env bash
# The speed goals, measured as a user would meet them and side by side with
# the peers in one run (the programs take turns, run after run):
#   - the whole export process (sigtrace -e) beside sigrok-cli converting the
#     same changes, given as a value change dump, to CSV;
#   - exec to the first complete picture under Xvfb, and the peak memory,
#     beside GTKWave opening the same dump;
#   - Redraw of the whole window and of a narrow one (Google Benchmark);
#   - the opening of large captures: exec to the first complete picture of a
#     16-line dump of 10^6 and of 10^7 changes beside GTKWave opening it, and
#     of the same 10^7 changes as our large capture file (LARGE=0 skips it);
#   - the conversions of those dumps (-e, -v) and of the large capture file
#     beside sigrok-cli (CSV) and vcd2fst (FST), a sparse capture (10^5 changes
#     over an hour) beside a dense one, and the recording loop with -n 10^7
#     and a trigger armed beside 6000 (CONVERT=0 skips them).
# `sigtrace -e` touches no port; the window runs are sigtrace-sim's.
#
#   bash bench/speed.sh [BUILD_DIR]      (default build-release, a Release build)
#   RUNS=50 FRAME_RUNS=15 LARGE_RUNS=5 bash bench/speed.sh
#   BEFORE=OTHER_BUILD_DIR bash bench/speed.sh   (that build's sigtrace -e takes
#       its turns too, and its -e and -v of the long captures: before and
#       after a change, side by side in one run)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build-release}")
runs=${RUNS:-40}
frame_runs=${FRAME_RUNS:-11}
large_runs=${LARGE_RUNS:-5}
for f in sigtrace sigtrace-sim sigtrace_bench sigtrace_mkbenchinput sigtrace_benchrun; do
  if [ ! -x "$build/$f" ]; then
    echo "$build/$f is missing; build first:" >&2
    echo "  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release && cmake --build build-release -j6" >&2
    exit 2
  fi
done

before=""
if [ -n "${BEFORE:-}" ]; then
  before=$(realpath "$BEFORE")
  [ -x "$before/sigtrace" ] || { echo "$before/sigtrace is missing" >&2; exit 2; }
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/sigtrace_mkbenchinput" "$work/BENCH.DAT" "$work/bench.vcd"
cd "$work"

echo "== Export, whole process: $runs runs each, medians; the ratio column is to sigtrace's time"
others=()
if [ -n "${BEFORE:-}" ]; then
  # Its own copy of the input, so that each program replaces its own table.
  cp BENCH.DAT BEFORE.DAT
  others+=(-- "$before/sigtrace" -e BEFORE.DAT)
fi
if command -v sigrok-cli >/dev/null; then
  others+=(-- sigrok-cli -I vcd -i bench.vcd -O csv -o bench.csv)
else
  echo "(sigrok-cli is not installed: no peer)"
fi
"$build/sigtrace_benchrun" exit "$runs" -- "$build/sigtrace" -e BENCH.DAT "${others[@]}"

echo
echo "== exec to the first complete picture under Xvfb (1280x1024), $frame_runs runs each, and peak memory"
display=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
peers=()
command -v gtkwave >/dev/null && peers=(-- gtkwave bench.vcd)
DISPLAY=$display "$build/sigtrace_benchrun" frame "$frame_runs" -- "$build/sigtrace-sim" BENCH.DAT "${peers[@]}" \
  2> >(grep -v -e '^GTKWave' -e '^\[' -e '^$' -e 'Copyright' -e 'WARNING' -e 'Loaded' -e 'VCD' >&2)

echo
echo "== Redraw, 6000 samples on 16 lines"
"$build/sigtrace_bench" --benchmark_filter='BM_Redraw(WholeWindow|NarrowWindow)' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  2>/dev/null | grep -E '_median|^Run on|CPU'

if [ "${LARGE:-1}" != 0 ]; then
  echo
  echo "== Opening large captures: exec to the first complete picture, $large_runs runs each, and peak memory"
  for count in 1000000 10000000; do
    "$build/sigtrace_mkbenchinput" "LARGE$count.LDAT" "large$count.vcd" "$count"
    echo "-- a value change dump of $count changes on 16 lines ($(du -m "large$count.vcd" | cut -f1) MiB)"
    peers=()
    # Without its splash screen, which stands still while it loads and would
    # pass for its first picture.
    command -v gtkwave >/dev/null && peers=(-- gtkwave --rcvar "splash_disable 1" "large$count.vcd")
    DISPLAY=$display "$build/sigtrace_benchrun" frame "$large_runs" -- "$build/sigtrace-sim" "large$count.vcd" "${peers[@]}" \
      2> >(grep -v -e '^GTKWave' -e '^\[' -e '^$' -e 'Copyright' -e 'WARNING' -e 'Loaded' -e 'VCD' -e 'RCVAR' >&2)
  done
  echo "-- the same 10000000 changes as a large capture file ($(du -m LARGE10000000.LDAT | cut -f1) MiB)"
  DISPLAY=$display "$build/sigtrace_benchrun" frame "$large_runs" -- "$build/sigtrace-sim" LARGE10000000.LDAT
  echo
  echo "== The view at 10^7 changes on 16 lines (Google Benchmark, medians of 5)"
  "$build/sigtrace_bench" --benchmark_filter='BM_Redraw/samples:10000000|RulerStepAtEnd|TabAtEnd|EdgeSearchAtEnd' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median'
fi

if [ "${CONVERT:-1}" != 0 ]; then
  conv_runs=${CONVERT_RUNS:-3}
  echo
  echo "== Conversions of long captures, whole processes, $conv_runs runs each, medians and peak memory; ratios to the first"
  echo "   (-e: the dump to .ASC; -v: the dump to .VCD; -e of the same changes as our large capture file;"
  echo "    sigrok-cli: the dump to CSV; vcd2fst: the dump to FST)"
  for count in 1000000 10000000; do
    [ -e "large$count.vcd" ] || "$build/sigtrace_mkbenchinput" "LARGE$count.LDAT" "large$count.vcd" "$count"
    echo "-- $count changes on 16 lines ($(du -m "large$count.vcd" | cut -f1) MiB of dump, $(du -m "LARGE$count.LDAT" | cut -f1) MiB as .LDAT)"
    peers=()
    # sigrok-cli takes half a minute a run at 10^7: SIGROK_10M=1 runs it there too.
    if command -v sigrok-cli >/dev/null && { [ "$count" -lt 10000000 ] || [ "${SIGROK_10M:-0}" = 1 ]; }; then
      peers+=(-- sigrok-cli -I vcd -i "large$count.vcd" -O csv -o "large$count.csv")
    fi
    command -v vcd2fst >/dev/null && peers+=(-- vcd2fst "large$count.vcd" "large$count.fst")
    if [ -n "$before" ]; then
      # The other build's -e and -v, each on its own name of the same dump
      # (a hard link), so that each program replaces its own output.
      ln -f "large$count.vcd" "before$count.vcd"
      ln -f "LARGE$count.LDAT" "BEFORE$count.LDAT"
      peers+=(-- "$before/sigtrace" -e "before$count.vcd" -- "$before/sigtrace" -v "before$count.vcd"
              -- "$before/sigtrace" -e "BEFORE$count.LDAT")
    fi
    "$build/sigtrace_benchrun" exit "$conv_runs" -- "$build/sigtrace" -e "large$count.vcd" \
      -- "$build/sigtrace" -v "large$count.vcd" -- "$build/sigtrace" -e "LARGE$count.LDAT" "${peers[@]}" 2>/dev/null
  done
  echo "-- 10^5 changes over an hour beside the same 10^5 changes over a second"
  "$build/sigtrace_mkbenchinput" SPARSE.LDAT sparse.vcd 100000 3600
  "$build/sigtrace_mkbenchinput" DENSE.LDAT dense.vcd 100000
  peers=()
  command -v sigrok-cli >/dev/null && peers+=(-- sigrok-cli -I vcd -i dense.vcd -O csv -o dense.csv)
  "$build/sigtrace_benchrun" exit "$conv_runs" -- "$build/sigtrace" -e sparse.vcd -- "$build/sigtrace" -e dense.vcd \
    -- "$build/sigtrace" -e SPARSE.LDAT -- "$build/sigtrace" -e DENSE.LDAT "${peers[@]}" 2>/dev/null
  echo
  echo "== The writers alone (Google Benchmark, medians of 5): 10^6 and 10^7 changes in memory to .ASC and .VCD"
  "$build/sigtrace_bench" --benchmark_filter='ExportLarge' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median'
  echo
  echo "== The recording loop (Google Benchmark, medians of 5): 6000 samples, and -n 10^7 with a trigger armed"
  "$build/sigtrace_bench" --benchmark_filter='BM_SamplerSpin<' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median'
fi
