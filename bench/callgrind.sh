#!/usr/bin/env bash
# Instruction counts of the fixed render, one line per case. Unlike timings they repeat exactly for the same binary
# and input, so they decide small before/after differences on a busy machine.
#   bash bench/callgrind.sh [build dir] [case ...]
set -euo pipefail
build=${1:-build}
shift || true
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
    cases=(keyed64-effects keymap64-neutral keyed8-effects silence-neutral juce-peer analyse30s construct-demo)
fi
program="$build/bench/vorlan_fixed_render"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for c in "${cases[@]}"; do
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*vorlan::bench::measuredWork*' \
        --callgrind-out-file="$out/$c.out" "$program" "$c" >/dev/null 2>"$out/$c.log" ||
        { cat "$out/$c.log" >&2; exit 1; }
    printf '%-20s %16s instructions\n' "$c" "$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$c.out")"
done
