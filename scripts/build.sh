#!/usr/bin/env bash
# Installs the packages the build needs (scripts/install-deps.sh build) and builds the tool for the
# real Tavo service: build-release/app/tavo-unfollow.
# Extra CMake settings may follow, e.g. -DTAVO_API_BASE=https://api.tavo.com
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF "$@"
cmake --build build-release -j"$(nproc)"
echo "Built: $(pwd)/build-release/app/tavo-unfollow"
