#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ (made by `tools/setup.sh --fuzz`) for a
# while, one after the other, each from its seeds in fuzz/corpus/<target>/ and
# what earlier runs found in build-fuzz/corpus/<target>/.
#   tools/fuzz.sh [SECONDS] [TARGET...]    default 60 seconds each, all targets
# A crash, a failed check or a hang ends the script with 1 after printing the
# input that caused it (base64 and hex), which also stays in build-fuzz/crashes/.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz_*; do
    [ -x "$program" ] && targets+=("${program#"$build"/fuzz_}")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets in $build/: build them with 'bash tools/setup.sh --fuzz'" >&2
  exit 2
fi

failed=0
for target in "${targets[@]}"; do
  program="$build/fuzz_$target"
  if [ ! -x "$program" ]; then
    echo "No fuzz target $program" >&2
    exit 2
  fi
  work="$build/corpus/$target"
  crashes="$build/crashes"
  log="$build/fuzz_$target.log"
  mkdir -p "$work" "$crashes"
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  echo "=== $target: $seconds s"
  # New inputs go to the first directory, never into the committed seeds.
  # 48 KiB: a full capture file, or a dump of some 6000 changes.
  "$program" -max_total_time="$seconds" -max_len=49152 -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" "$work" "${seeds[@]}" > "$log" 2>&1
  rc=$?
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "$log"
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "--- $target FAILED (exit $rc); the end of its log:"
    tail -n 60 "$log"
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    if [ -n "$artifact" ] && [ -f "$artifact" ]; then
      echo "--- the input, $(stat -c %s "$artifact") bytes, $artifact"
      echo "base64:"
      base64 -w 76 "$artifact"
      echo "hex:"
      od -A x -t x1z -v "$artifact" | head -n 200
    fi
  fi
done
exit "$failed"
