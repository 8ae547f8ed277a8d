#!/usr/bin/env bash
# Installs what is needed, builds the plug-in, the host, the tests and the benchmarks,
# and renders a short demo phrase through our VST3 host.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VORLAN_BUILD_DIR:-$repo/build}"

bash "$repo/tools/setup-debian.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

bundle="$build/source/VorlanLabEngine_artefacts/RelWithDebInfo/VST3/VorlanLabEngine.vst3"
demo="$build/demo.wav"
"$build/tools/host/vorlan-host" render "$bundle" "$repo/tools/demo/phrase.txt" "$demo" --rate 48000 --block 512 --seconds 8
echo "bundle: $bundle"
echo "demo:   $demo"
