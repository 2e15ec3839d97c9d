#!/usr/bin/env bash
# The Windows program's size and start-up under Wine, beside a bare Qt window built the same way
# (the same static Qt, compiler and options, the same fifteen widgets and faces), on Debian 12, as
# root:
#
#   bash scripts/bench-windows.sh [CACHE_DIR] [RUNS]
#
# Each child program ends once its window is exposed; the wall time runs from starting it under
# Wine until it has ended. The two alternate, after warm-up runs, on one virtual display with the
# Wine server already up, and the medians are printed. Uses the toolchain of build-windows.sh.
set -euo pipefail
source "$(dirname "$0")/windows-toolchain.sh"

toolchain_setup "${1:-}"
runs=${2:-15}
warm_up_runs=2
program_stages

build=build-windows-bench
build_program "$build" -DTAVO_BUILD_BENCH=ON
$quiet cmake --build "$build" -j"$jobs" --target bench_startup_tool bench_startup_bare
for child in tool bare; do
  $triple-strip -o "$build/startup_$child.exe" "$build/bench/bench_startup_$child.exe"
done

start_wine 97 800x600 N

# Milliseconds from start to end of one child.
run_once() {
  local started=$EPOCHREALTIME
  wine "$build/startup_$1.exe"
  echo "$started $EPOCHREALTIME" | awk '{ printf "%.1f\n", ($2 - $1) * 1000 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ((i = 0; i < warm_up_runs; i++)); do run_once tool >/dev/null; run_once bare >/dev/null; done
tool_times=() bare_times=()
for ((i = 0; i < runs; i++)); do
  tool_times+=("$(run_once tool)")
  bare_times+=("$(run_once bare)")
done
tool=$(printf '%s\n' "${tool_times[@]}" | median)
bare=$(printf '%s\n' "${bare_times[@]}" | median)

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "program, stripped: tavo-unfollow.exe $(stat -c %s "$build/tavo-unfollow.exe") bytes;" \
  "bare window $(stat -c %s "$build/startup_bare.exe") bytes"
echo "start-up to an exposed window under Wine, median of $runs: tool $tool ms, bare window $bare ms," \
  "ratio $(awk -v t="$tool" -v b="$bare" 'BEGIN { printf "%.2f", t / b }')"
