#!/usr/bin/env bash
# Builds and runs the benchmarks, printing each one's figures and side-by-side ratios:
# start-up, cutting and parsing, one exchange, the batch of 50 unfollows, filling the table; and the
# frozen time and peak memory of the worst replies under the body cap.
# Installs the packages it needs (run as root on Debian 12). The machine should be otherwise
# idle: the load is printed before and after, since every figure depends on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=ON -DTAVO_BUILD_BENCH=ON
cmake --build "$build" --target tavo_benchmarks -j"$(nproc)"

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
"$bin/bench_hostile"
echo "load after: $(uptime)"
