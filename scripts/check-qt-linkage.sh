#!/usr/bin/env bash
# Checks that each program loads the Qt it was built for and no library of the other major version.
# Usage: scripts/check-qt-linkage.sh QT_MAJOR PROGRAM...
set -euo pipefail

want=${1:?usage: check-qt-linkage.sh QT_MAJOR PROGRAM...}
shift
failed=0
for program in "$@"; do
  libraries=$(ldd "$program")
  qt=$(grep -o 'libQt[0-9][A-Za-z]*\.so\.[0-9]*' <<<"$libraries" | sort -u || true)
  other=$(grep -v "^libQt${want}" <<<"$qt" || true)
  if grep -q 'not found' <<<"$libraries"; then
    echo "check-qt-linkage: $program: missing libraries:" $(grep 'not found' <<<"$libraries")
    failed=1
  elif ! grep -q "^libQt${want}" <<<"$qt"; then
    echo "check-qt-linkage: $program: loads no Qt $want library"
    failed=1
  elif [ -n "$other" ]; then
    echo "check-qt-linkage: $program: built for Qt $want but also loads:" $other
    failed=1
  else
    echo "check-qt-linkage: $program: only Qt $want:" $qt
  fi
done
exit "$failed"
