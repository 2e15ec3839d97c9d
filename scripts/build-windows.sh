#!/usr/bin/env bash
# Cross-builds the Windows program on Debian 12, as root: build-windows/tavo-unfollow.exe, one
# file needing no DLL beyond Windows' own, and build-windows/tavo-unfollow-<version>-windows.zip
# with it, the LICENSE and the licence notices of everything linked in.
#
#   bash scripts/build-windows.sh [CACHE_DIR]
#
# The first run installs Debian's MinGW-w64 and Wine and builds the toolchain (static Qt, libwebp,
# nghttp2, libcurl and SQLite from Debian's source packages) into CACHE_DIR, by default
# $TAVO_WINDOWS_CACHE or else ~/.cache/tavo-windows: two to two and a half hours on two busy cores
# (Qt is most of it). Later runs reuse it. Extra CMake options for the program
# (-DTAVO_API_BASE=…) may be given in TAVO_WINDOWS_CMAKE_OPTIONS.
set -euo pipefail
source "$(dirname "$0")/windows-toolchain.sh"

toolchain_setup "${1:-}"
started=$SECONDS
program_stages
echo "== toolchain ready in $((SECONDS - started)) s: $(du -sh "$prefix" | cut -f1) in $prefix"

build_program build-windows ${TAVO_WINDOWS_CMAKE_OPTIONS:-}
package_program build-windows
