#!/usr/bin/env bash
# Builds the HTTPS-client, stand-in, batch, window, accessibility and browser-reading tests under ThreadSanitizer in
# build-tsan/ and runs each once (the keyring's on a session bus of its own), then the batch tests
# five times over. Reports go to build-tsan/tsan/<log>.<pid>, the
# tests' output to build-tsan/tsan/<log>.out; exits non-zero on any report or failure. Not part of
# scripts/test.sh: TSan cannot share a build with AddressSanitizer, and the run takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build-tsan
logs=$build/tsan
tests=(service_client_test standin_test unfollow_batch_test window_test window_faults_test window_batch_faults_test
       window_browser_test window_accessibility_test browser_logins_test)

bash scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
# Test discovery runs the test programs during the build, so the options hold for both steps.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 suppressions=$root/tests/sanitizers/tsan.supp"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build "$build" -j"$(nproc)" --target "${tests[@]}" browser_keyring_test silent_secret_service

rm -rf "$logs"
mkdir -p "$logs"
failed=0
# run LOG TEST [ARGS...], started through $launcher when it is set.
run() {
  local log=$1 name=$2
  shift 2
  echo "== $name $*"
  # shellcheck disable=SC2086 # the launcher's words
  TSAN_OPTIONS="$TSAN_OPTIONS log_path=$root/$logs/$log" ${launcher:-} "$build/tests/$name" "$@" >"$logs/$log.out" 2>&1 \
    || { echo "   failed: see $logs/$log.out"; failed=1; }
}
for t in "${tests[@]}"; do
  run "$t" "$t"
done
launcher="dbus-run-session -- bash tests/support/browser/keyring-session.sh" \
  run browser_keyring_test browser_keyring_test --gtest_filter='SecretService.*'
launcher="dbus-run-session -- bash tests/support/browser/keyring-session.sh" \
  run browser_keyring_locked browser_keyring_test --gtest_filter='LockedKeyring.*'
launcher="dbus-run-session --" run browser_keyring_silent browser_keyring_test --gtest_filter='SilentKeyring.*'
launcher="dbus-run-session --" run browser_keyring_kwallet browser_keyring_test --gtest_filter='Wallet/KdeWallet.*'
# The window reading the browsers off its UI thread while a Secret Service never answers.
silent="dbus-run-session -- bash tests/support/browser/silent-keyring-session.sh $build/tests/silent_secret_service"
launcher=$silent run window_browser_silent window_browser_test --gtest_filter='*SilentKeyring*'
launcher=$silent run window_accessibility_silent window_accessibility_test --gtest_filter='*DuringARead*'
for t in window_test window_faults_test window_batch_faults_test; do
  run "$t-batch" "$t" --gtest_filter='*Batch*:*Unfollow*' --gtest_repeat=5
done

reports=$(cat "$logs"/*.[0-9]* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
echo "ThreadSanitizer reports: $reports"
[ "$failed" -eq 0 ] && [ "$reports" -eq 0 ]
