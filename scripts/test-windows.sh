#!/usr/bin/env bash
# Cross-builds the tests for Windows and runs them under Wine against the stand-in service, on
# Debian 12, as root:
#
#   bash scripts/test-windows.sh [CACHE_DIR]
#
# Uses the toolchain of scripts/build-windows.sh in CACHE_DIR (default ~/.cache/tavo-windows),
# building it first if need be, plus OpenSSL, GoogleTest and cpp-httplib for the stand-in. Not
# part of CI: the toolchain takes about two hours to build, the tests about ten minutes to run.
set -euo pipefail
source "$(dirname "$0")/windows-toolchain.sh"

toolchain_setup "${1:-}"
program_stages
test_stages

build=build-windows-tests
mingw_root=/usr/$triple
$quiet cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
  -DTAVO_WINDOWS_PREFIX="$prefix" "${program_cmake_options[@]}" -DTAVO_BUILD_TESTS=ON \
  -DOPENSSL_USE_STATIC_LIBS=ON -DOPENSSL_ROOT_DIR="$prefix" \
  -DZLIB_INCLUDE_DIR="$mingw_root/include" -DZLIB_LIBRARY="$mingw_root/lib/libz.a"

# The tests' windows are real windows, on a virtual display, from their discovery in the build
# on. One test at a time: two would take the keyboard focus from each other.
start_wine 96 1024x768 N

$quiet cmake --build "$build" -j"$jobs"
cd "$build"
ctest --output-on-failure --timeout 300
