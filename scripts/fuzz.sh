#!/usr/bin/env bash
# Builds the libFuzzer targets of the cutting functions and of the avatar decoding with clang and
# runs each for SECONDS (default 60) on a scratch copy of its seed corpus in fuzz/corpus, which
# stays as it is.
# Prints per target the runs executed and whether anything was found; exits non-zero on a finding.
# Crashing inputs and logs stay in build-fuzz/run/<target>/.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build-fuzz
targets=(fuzz_cookie fuzz_record_array fuzz_page_rows fuzz_reply_cut fuzz_avatar)

bash scripts/install-deps.sh test
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_FUZZ=ON -DTAVO_BUILD_TESTS=OFF
cmake --build "$build" --target tavo_fuzzers -j"$(nproc)"

findings=0
summary=()
for target in "${targets[@]}"; do
  run="$build/run/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/artifacts"
  cp fuzz/corpus/"$target"/* "$run/corpus/"
  echo "== $target: ${seconds} s"
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$run/artifacts/" "$run/corpus" >"$run/log" 2>&1 || status=$?
  runs=$(grep -oE '^Done [0-9]+ runs' "$run/log" | grep -oE '[0-9]+' || true)
  [ -n "$runs" ] || runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$run/log" | grep -oE '[0-9]+$' || echo "?")
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$run/artifacts")" ]; then
    findings=$((findings + 1))
    tail -n 40 "$run/log"
    summary+=("$target: $runs runs, FINDING (exit $status; inputs in $run/artifacts, log in $run/log)")
  else
    summary+=("$target: $runs runs, nothing found")
  fi
done

echo "== Summary"
printf '%s\n' "${summary[@]}"
[ "$findings" -eq 0 ]
