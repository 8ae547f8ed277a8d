#!/usr/bin/env bash
# Checks that our sources are formatted, builds everything once and runs every test from that build.
# Then, with clang: the tests again under the address and undefined-behaviour sanitizers, in a build
# that also holds the fuzz targets, each fuzzed for a bounded time from its seed corpus; and the
# concurrency tests under the thread sanitizer, in a third build of only what they need.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VORLAN_BUILD_DIR:-$repo/build}"
jobs=$(nproc)
fuzz_seconds="${VORLAN_FUZZ_SECONDS:-40}"
# A fixed seed makes the bounded fuzzing a repeatable check: a slower machine runs a prefix of the
# same inputs. Another seed (VORLAN_FUZZ_SEED=0 picks one at random) explores further.
fuzz_seed="${VORLAN_FUZZ_SEED:-1}"

phase_start=$SECONDS
phase_done() {
  echo "== $1: $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

# A build directory configured with another compiler is started afresh.
use_clang_in() {
  if [ -f "$1/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' "$1/CMakeCache.txt"; then
    rm -rf "$1"
  fi
}

bash "$repo/tools/setup-debian.sh"
phase_done "setup"

# Our own sources must be as clang-format writes them: every tracked .h and .cpp (JUCE in .deps/ is not ours).
if ! format_log=$(cd "$repo" && git ls-files -z -- '*.h' '*.cpp' ':!:.deps/*' |
  xargs -0 clang-format --dry-run --Werror 2>&1); then
  unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$format_log" | sort -u)
  echo "Not formatted as clang-format writes them (run clang-format -i on each):"
  echo "${unformatted:-$format_log}"
  exit 1
fi
phase_done "format check"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
phase_done "build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
phase_done "tests"

asan="$build-sanitize"
use_clang_in "$asan"
CC=clang CXX=clang++ cmake -S "$repo" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLAN_SANITIZE=ON -DVORLAN_BUILD_FUZZERS=ON -DVORLAN_BUILD_BENCHMARKS=OFF
cmake --build "$asan" --target vorlan_dsp_tests vorlan_tests vorlan_fuzzers vorlan_host_tests vorlan-host vorlan_resources
phase_done "address-sanitizer build"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$repo/tests/sanitizers/undefined-suppressions.txt"
# The whole suite but the resource generator's check and the Windows code under Wine, which no
# sanitizer reaches.
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$asan" --output-on-failure -j "$jobs" --timeout 900 \
  -L '^(unit|host|window)$'
phase_done "tests under the address sanitizer"

# Each fuzz target runs its seeds (regression cases included) and then fuzzes for a bounded time.
# New inputs go to the build folder; a finding stops the run and names the input that caused it.
for seeds in "$repo"/tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work="$asan/fuzz/$name"
  mkdir -p "$work/corpus" "$work/findings"
  dictionary="$repo/tests/fuzz/dictionaries/$name.dict"
  [ -f "$dictionary" ] || dictionary="$repo/tests/fuzz/dictionaries/json.dict"
  case "$name" in state | instrument | languages | wav) dictionary_option=("-dict=$dictionary") ;; *) dictionary_option=() ;; esac
  if ! DISPLAY= ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$repo/tests/fuzz/leak-suppressions.txt" \
    "$asan/tests/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" -seed="$fuzz_seed" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "${dictionary_option[@]}" \
    "$work/corpus" "$seeds" >"$work/log" 2>&1; then
    tail -n 80 "$work/log"
    echo "fuzz_$name: finding in $work/findings (add it to $seeds as regression-<what> once fixed)"
    exit 1
  fi
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  echo "fuzz_$name: ${inputs:-?} inputs in ${fuzz_seconds} s, no finding"
done
phase_done "fuzzing"

tsan="$build-tsan"
use_clang_in "$tsan"
CC=clang CXX=clang++ cmake -S "$repo" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLAN_SANITIZE_THREAD=ON -DVORLAN_BUILD_BENCHMARKS=OFF
cmake --build "$tsan" --target vorlan_concurrency_tests
phase_done "thread-sanitizer build"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan" --output-on-failure --timeout 900 -L concurrency
phase_done "concurrency tests under the thread sanitizer"
