#!/usr/bin/env bash
# Builds and runs the benchmarks, printing each one's figures and side-by-side ratios:
# start-up, cutting and parsing, one exchange, the batch of 50 unfollows, filling the table, the
# batch at a 40 ms round trip against the build before it ran off the UI thread, the frozen time
# and peak memory of the worst replies under the body cap, and the reading of a login out of a
# browser's cookie store of 10,000 cookies.
# Installs the packages it needs (run as root on Debian 12). The machine should be otherwise
# idle: the load is printed before and after, since every figure depends on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=ON -DTAVO_BUILD_BENCH=ON
cmake --build "$build" --target tavo_benchmarks -j"$(nproc)"

# The build before the batch ran off the UI thread and kept its connection, with the same batch
# child built in its tree: its sources as committed, unpacked beside this build once.
before_commit=073ed79
before=$build/before-$before_commit
if [ ! -f "$before/unpacked" ]; then
  rm -rf "$before"
  mkdir -p "$before/src"
  git archive "$before_commit" | tar -x -C "$before/src"
  echo 'include(${CMAKE_CURRENT_SOURCE_DIR}/BatchChild.cmake)' >>"$before/src/bench/CMakeLists.txt"
  touch "$before/unpacked"
fi
# This tree's child, copied over only when it differs, so that an unchanged one is not rebuilt
# and a changed one is.
for file in batch_child.cpp BatchChild.cmake StallWatch.h; do
  cmp -s "bench/$file" "$before/src/bench/$file" || cp "bench/$file" "$before/src/bench/"
done
cmake -S "$before/src" -B "$before/build" -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=ON -DTAVO_BUILD_BENCH=ON
cmake --build "$before/build" --target bench_batch_child -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)  # Qt wants a private runtime directory; none exists on a headless machine
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime

bin=$build/bench
echo "load before: $(uptime)"
"$bin/bench_startup"
"$bin/bench_parse"
"$bin/bench_exchange"
"$bin/bench_batch"
"$bin/bench_fill"
"$bin/bench_latency" "$before/build/bench/bench_batch_child"
"$bin/bench_hostile"
"$bin/bench_browser"
echo "load after: $(uptime)"
