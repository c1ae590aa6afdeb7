#!/usr/bin/env bash
# Runs the fuzz targets of build-fuzz/ (made by `tools/setup.sh --fuzz`), each
# from its committed corpus fuzz/corpus/<target>/ and what earlier runs found
# in build-fuzz/corpus/<target>/.
#   tools/fuzz.sh [--merge] [-j N] [SECONDS] [TARGET...]
# SECONDS each (default 60), every target unless named (and the readers once
# more with large inputs, TARGET@large), N at a time (default 1). With --merge, what a target's run found is merged back into its
# committed corpus afterwards (libFuzzer's -merge=1: the smallest set of
# inputs that keeps every feature), ready to commit.
# A crash, a failed check or a hang ends the script with 1 after printing the
# input that caused it (base64 and hex), which also stays in build-fuzz/crashes/.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD  # absolute paths: a target may change its working directory while an input runs

merge=0
parallel=1
while [ $# -gt 0 ]; do
  case "$1" in
    --merge) merge=1; shift ;;
    -j) parallel=$2; shift 2 ;;
    *) break ;;
  esac
done
seconds=${1:-60}
shift || true
build=$root/build-fuzz
targets=("$@")
# Runs of a reader also with large inputs (-len_control=0 from the first
# input on), so that its parts side by side see long inputs: TARGET@large.
large_runs=(vcd@large load@large ldat@large loadpath@large select@large)
# Left out of the run of every target, each for its reason; named, they run.
left_out=" "
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz_*; do
    target=${program#"$build"/fuzz_}
    [ -x "$program" ] && [[ "$left_out" != *" $target "* ]] && targets+=("$target")
  done
  for run in "${large_runs[@]}"; do
    [ -x "$build/fuzz_${run%@large}" ] && targets+=("$run")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets in $build/: build them with 'bash tools/setup.sh --fuzz'" >&2
  exit 2
fi

# The longest input each target reads whole: a full capture file (48 KiB) or
# a dump of that many changes; 1 MiB for the dump reader, whose limit of
# 6000 samples lies beyond 48 KiB; a command line, terminal bytes and a key
# script are short.
max_len() {
  case "$1" in
    vcd|vcd@large|select@large) echo 1048576 ;;
    load@large|ldat@large) echo 262144 ;;
    loadpath@large) echo 2097152 ;;  # past the 1 MiB from which a large file's samples are mapped
    srd) echo 1024 ;;                # the changes' samples stay few
    select) echo 65536 ;;
    load|export) echo 65536 ;;
    graph) echo 49152 ;;
    cmdline|keys|kernel|simenv) echo 4096 ;;
    ldat) echo 65536 ;;  # 8192 samples: past the 6000 of a .DAT, which is what the format is for
    graph_keys) echo 2048 ;;
    *) echo 65536 ;;
  esac
}

# Runs one target (TARGET@large: with -len_control=0, from and into the
# target's corpus); its exit code is the run's.
run_target() {
  local run=$1
  local target=${run%@large}
  local extra=()
  [ "$run" != "$target" ] && extra=(-len_control=0)
  local program="$build/fuzz_$target"
  local work="$build/corpus/$target"
  local crashes="$build/crashes"
  local log="$build/fuzz_${run/@/_}.log"
  local seeds=()
  mkdir -p "$work" "$crashes"
  local committed="$root/fuzz/corpus/$target"
  [ -d "$committed" ] && seeds=("$committed")
  # New inputs go to the first directory, never into the committed corpus.
  "$program" -max_total_time="$seconds" -max_len="$(max_len "$run")" -timeout=20 -print_final_stats=1 "${extra[@]}" \
    -artifact_prefix="$crashes/${run/@/_}-" "$work" "${seeds[@]}" > "$log" 2>&1
  local rc=$?
  {
    echo "=== $run: $seconds s"
    grep -a -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "$log"
    if [ "$rc" -ne 0 ]; then
      echo "--- $target FAILED (exit $rc); the end of its log:"
      tail -n 60 "$log"
      local artifact
      artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
      if [ -n "$artifact" ] && [ -f "$artifact" ]; then
        echo "--- the input, $(stat -c %s "$artifact") bytes, $artifact"
        echo "base64:"
        base64 -w 76 "$artifact"
        echo "hex:"
        od -A x -t x1z -v "$artifact" | head -n 200
      fi
    elif [ "$merge" -eq 1 ] && [ "$run" = "$target" ]; then
      # The committed corpus and what this run found, minimised together.
      local merged="$build/merged/$target"
      rm -rf "$merged" && mkdir -p "$merged" "$committed"
      if "$program" -merge=1 -max_len="$(max_len "$target")" -timeout=20 "$merged" "$committed" "$work" \
        > "$build/merge_$target.log" 2>&1; then
        rm -f "$committed"/*
        cp "$merged"/* "$committed"/
        echo "merged: $(ls "$committed" | wc -l) files, $(du -sh "$committed" | cut -f1) in fuzz/corpus/$target/"
      else
        echo "--- $target: the merge failed, fuzz/corpus/$target/ unchanged; see $build/merge_$target.log"
        rc=1
      fi
    fi
  } > "$log.summary"
  cat "$log.summary"
  return "$rc"
}

failed=0
running=0
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz_${target%@large}" ]; then
    echo "No fuzz target $build/fuzz_${target%@large}" >&2
    exit 2
  fi
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
