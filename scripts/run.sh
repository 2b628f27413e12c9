#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tarvolend and starts it (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLEND_TESTS=OFF
cmake --build build-release
exec ./build-release/src/tarvolend "$@"
