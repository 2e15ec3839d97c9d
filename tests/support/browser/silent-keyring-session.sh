#!/usr/bin/env bash
# Runs a test program with a Secret Service that never answers on a session bus of its own:
#   dbus-run-session -- bash silent-keyring-session.sh SILENT_SERVICE PROGRAM [ARGS...]
# SILENT_SERVICE (tests/silent_secret_service.cpp) takes the service's name; once it has, the
# program runs with TAVO_TEST_SILENT_KEYRING=1, and the service is ended with it.
set -euo pipefail
service=$1
shift
coproc SILENT { exec "$service"; }
trap 'kill "$SILENT_PID" 2>/dev/null || true' EXIT
ready=
read -r -t 30 ready <&"${SILENT[0]}" || true
if [[ $ready != ready ]]; then
  echo "silent-keyring-session.sh: the silent Secret Service did not start" >&2
  exit 1
fi
TAVO_TEST_SILENT_KEYRING=1 "$@"
