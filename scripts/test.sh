#!/usr/bin/env bash
# The whole test suite from scratch: packages, then three clean builds, each running every test
# through CTest: a normal one on Qt 5, the same on Qt 6, and one on Qt 5 under AddressSanitizer and
# UndefinedBehaviorSanitizer. Then the Windows tests under Wine, where a Windows toolchain is
# already built on this machine (scripts/test-windows.sh --prebuilt: in $TAVO_WINDOWS_CACHE, else
# ~/.cache/tavo-windows); it is never built here, and one line says when they are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen

build_and_test() {
  local build=$1
  shift
  rm -rf "$build"
  cmake -S . -B "$build" "$@"
  cmake --build "$build" -j"$jobs"
  (cd "$build" && ctest --output-on-failure -j"$jobs" ${CTEST_EXCLUDE:+-E "$CTEST_EXCLUDE"})
}

echo "== Normal build, Qt 5"
build_and_test build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== Normal build, Qt 6"
build_and_test build-test-qt6 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_QT=6

echo "== Sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer)"
# Test discovery runs the test programs during the build, so the options hold for both steps.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=use_tls=0:suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
# The package check builds a .deb; packaging sanitized binaries proves nothing more.
CTEST_EXCLUDE=package_install build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVO_SANITIZE=ON

echo "== Windows tests under Wine"
bash scripts/test-windows.sh --prebuilt
