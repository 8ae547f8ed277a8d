#!/usr/bin/env bash
# Runs a Windows test program under Wine, headless, in a Wine prefix of its own that is thrown away afterwards.
# Usage: run-under-wine.sh PROGRAM.exe [ARGS...]
set -euo pipefail

program=$1
shift
limit=${VORLAN_WINE_TIMEOUT:-120}

prefix=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-wine.XXXXXX")
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No display (Wine's queries here need none) and no Mono or Gecko installer prompts in a new prefix.
export DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# Creating the prefix first keeps its messages out of the test's output.
timeout "$limit" wineboot --init >/dev/null 2>&1
timeout "$limit" wine "$program" "$@"
