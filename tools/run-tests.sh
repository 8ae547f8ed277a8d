#!/usr/bin/env bash
# Builds everything once and runs every test from that build, then the unit tests again
# in a build with the address and undefined-behaviour sanitizers.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VORLAN_BUILD_DIR:-$repo/build}"
jobs=$(nproc)

bash "$repo/tools/setup-debian.sh"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

asan="$build-sanitize"
cmake -S "$repo" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_SANITIZE=ON -DVORLAN_BUILD_BENCHMARKS=OFF
cmake --build "$asan" --target vorlan_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$asan" --output-on-failure -j "$jobs" --timeout 900 -L unit
