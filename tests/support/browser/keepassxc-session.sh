#!/usr/bin/env bash
# Runs a test program on a virtual display of its own, where it starts KeePassXC, on the session
# bus that dbus-run-session gives it:
#   dbus-run-session -- bash keepassxc-session.sh PROGRAM [ARGS...]
# Without Xvfb the program runs with no display, and its KeePassXC cases skip.
set -euo pipefail
unset DISPLAY
if command -v Xvfb >/dev/null; then
  displayFile=$(mktemp)
  # Xvfb picks a free display and writes its number once it takes connections.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$displayFile"' EXIT
  for _ in $(seq 100); do
    [[ -s $displayFile ]] && break
    sleep 0.1
  done
  if [[ -s $displayFile ]]; then
    export DISPLAY=:$(head -n 1 "$displayFile")
  fi
fi
"$@"
