#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time, seeded from tests/fuzz/seeds-*.
# Usage: scripts/fuzz.sh [seconds-per-target] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
if [ ! -d "$build" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVOLEND_FUZZ=ON -DTARVOLEND_GUI=OFF -DTARVOLEND_TESTS=OFF
fi
cmake --build "$build"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  # fuzz_zip_directory -> seeds-zip, fuzz_dat_reader -> seeds-dat, fuzz_name_parser -> seeds-name
  seeds="tests/fuzz/seeds-$(echo "$name" | cut -d_ -f2)"
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  echo "== $name for ${seconds}s"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/" "${args[@]}" || status=1
done
exit $status
