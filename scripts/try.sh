#!/usr/bin/env bash
# Try the tool by hand: installs what it needs, builds it in build-try against the stand-in Tavo
# service on 127.0.0.1 with its sample data, starts the stand-in, prints the sample cookie to
# paste and opens the window. The stand-in stops when the window is closed.
# Usage: scripts/try.sh [6]   (6: the Qt 6 build, in build-try-qt6)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qt=${1:-5}
case "$qt" in
  5) build="$root/build-try" ;;
  6) build="$root/build-try-qt6" ;;
  *) echo "usage: try.sh [6]" >&2; exit 2 ;;
esac
port=18443
api="https://127.0.0.1:$port"

if [ "$(id -u)" -eq 0 ]; then
  bash "$root/scripts/install-deps.sh" test
else
  sudo bash "$root/scripts/install-deps.sh" test
fi

cmake -S "$root" -B "$build" \
  -DTAVO_API_BASE="$api" \
  -DTAVO_PROFILE_BASE=https://space.tavo.com \
  -DTAVO_CA_BUNDLE="$build/certs/ca.pem" \
  -DTAVO_QT="$qt"
cmake --build "$build" -j2 --target tavo-unfollow tavo-standin

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "try: no display (DISPLAY and WAYLAND_DISPLAY are empty), so the window cannot open; the build is in $build" >&2
  exit 1
fi

log="$build/standin.log"
"$build/standin/tavo-standin" --port "$port" --cert-dir "$build/certs" >"$log" 2>&1 &
standin=$!
stop_standin() {
  kill "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
}
trap stop_standin EXIT

# The stand-in prints its welcome once it is listening.
for _ in $(seq 100); do
  grep -q "listening" "$log" && break
  if ! kill -0 "$standin" 2>/dev/null; then
    echo "try: the stand-in service did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "listening" "$log"; then
  echo "try: the stand-in service did not come up on $api; see $log" >&2
  exit 1
fi

echo
echo "The stand-in Tavo service runs on $api."
echo "Paste this sample cookie (fake values, good only for the stand-in) into the cookie field and press 确认:"
echo
sed -n '/Sample cookie/{n;s/^ *//;p}' "$log"
echo

"$build/app/tavo-unfollow"
