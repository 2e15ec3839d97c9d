#!/usr/bin/env bash
# Cross-builds the tests for Windows and runs them under Wine against the stand-in service, on
# Debian 12, as root:
#
#   bash scripts/test-windows.sh [--prebuilt] [CACHE_DIR]
#
# Uses the toolchain of scripts/build-windows.sh in CACHE_DIR (default $TAVO_WINDOWS_CACHE, else
# ~/.cache/tavo-windows), building it first if need be, plus OpenSSL, GoogleTest and cpp-httplib
# for the stand-in. The HTTP/2 front and fault server (Debian's nginx and python3-h2) run on the
# Linux side of the machine, beside Wine.
#
# With --prebuilt, as scripts/test.sh runs it, nothing is installed and no stage is built: with no
# toolchain in the cache, without MinGW-w64 or Wine, with a stage not built as this tree and
# Debian's sources now stand, or with another run on the cache, one line says so and it ends.
set -euo pipefail
source "$(dirname "$0")/windows-toolchain.sh"

prebuilt=
if [ "${1:-}" = --prebuilt ]; then
  prebuilt=1
  shift
fi

skip() {
  echo "== Windows tests skipped: $*"
  exit 0
}

if [ -n "$prebuilt" ]; then
  [ -d "$(cache_folder "${1:-}")/stamps" ] ||
    skip "no Windows toolchain in $(cache_folder "${1:-}") (bash scripts/test-windows.sh builds one, in about two hours)"
  for tool in $triple-g++-posix wine Xvfb cmake ninja; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (bash scripts/test-windows.sh installs it)"
  done
  toolchain_use "${1:-}"
  lock_cache -n || skip "another run is using $cache"
  stale=$(stale_stages)
  [ -z "$stale" ] ||
    skip "the toolchain's stages $stale are not built as this tree and Debian's sources now stand (bash scripts/test-windows.sh rebuilds them)"
else
  toolchain_setup "${1:-}"
  program_stages
  test_stages
fi

build=build-windows-tests
mingw_root=/usr/$triple
# Repeated builds compile only what changed, where ccache is installed.
launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
$quiet cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
  -DTAVO_WINDOWS_PREFIX="$prefix" "${program_cmake_options[@]}" -DTAVO_BUILD_TESTS=ON "${launchers[@]}" \
  -DOPENSSL_USE_STATIC_LIBS=ON -DOPENSSL_ROOT_DIR="$prefix" \
  -DZLIB_INCLUDE_DIR="$mingw_root/include" -DZLIB_LIBRARY="$mingw_root/lib/libz.a"

# The tests' windows are real windows, on a virtual display, from their discovery in the build
# on, drawn by Windows' own platform whatever a Linux run set. One test at a time: two would take
# the keyboard focus from each other.
unset QT_QPA_PLATFORM
start_wine 96 1024x768 N

started=$SECONDS
$quiet cmake --build "$build" -j"$jobs"
echo "== Windows tests built in $((SECONDS - started)) s"
started=$SECONDS
cd "$build"
status=0
ctest --output-on-failure --timeout 300 || status=$?
echo "== Windows tests run in $((SECONDS - started)) s"
exit "$status"
