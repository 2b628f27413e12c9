#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tarvolend and runs the whole test suite.
# TARVOLEND_SANITIZE=1 builds and runs it under AddressSanitizer + UndefinedBehaviorSanitizer
# in its own build directory; TARVOLEND_GUI=OFF builds without the desktop front end.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ "${TARVOLEND_GUI:-ON}" = "OFF" ]; then
  # The batch modes alone, linking no QtGui/QtWidgets, with the command-line tests.
  dir=build-nogui
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLEND_GUI=OFF)
elif [ "${TARVOLEND_SANITIZE:-0}" = "1" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DTARVOLEND_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build-test
  # Benchmarks are built (not run) so that they keep compiling.
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLEND_BENCH=ON)
fi
cmake -S . -B "$dir" -G Ninja -DTARVOLEND_WERROR=ON "${flags[@]}"
cmake --build "$dir"
ctest --test-dir "$dir" --no-tests=error --output-on-failure -j2
