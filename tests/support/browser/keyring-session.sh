#!/usr/bin/env bash
# Runs a test program with GNOME Keyring's Secret Service on a session bus of its own:
#   dbus-run-session -- bash keyring-session.sh PROGRAM [ARGS...]
# The keyring lives in a fresh home, its login keyring made, unlocked and empty; the home goes
# when the program ends.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY
# With --unlock the daemon reads the login keyring's password on standard input, makes that
# keyring and takes the Secret Service's name on this bus.
printf '%s' test-keyring-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
