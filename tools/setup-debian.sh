#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine and unpacks JUCE 9.0.4
# (taken from Debian's development suite) into .deps/, outside version control.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
juce_version=9.0.4
juce_deb_version=9.0.4+ds-1
juce_dir="$repo/.deps/juce-$juce_version"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

packages=(
  cmake ninja-build g++ pkg-config ccache clang-format
  libfreetype-dev libfontconfig1-dev libasound2-dev libx11-dev libxrandr-dev
  libxinerama-dev libxext-dev libxcursor-dev libxi-dev libxrender-dev libxcomposite-dev libgl-dev libpng-dev libjpeg-dev
  libwebp-dev libflac-dev libogg-dev libvorbis-dev libopus-dev libopusfile-dev
  libopusenc-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev xvfb xauth x11-utils imagemagick
  fonts-dejavu-core fonts-dejavu-extra fonts-noto-core python3
  g++-mingw-w64-x86-64 wine wine64
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f "$juce_dir/.complete" ]; then
  exit 0
fi

# The machine's own Debian mirror, read from its apt sources (deb822 or one-line form).
mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    mirror=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($i !~ /security/) { print $i; exit } } }' "$f")
    [ -n "$mirror" ] && break
  done
fi
if [ -z "$mirror" ]; then
  echo "setup: no Debian mirror found in the apt sources" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
chmod -R a+rwx "$work"  # apt downloads as its own unprivileged user
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb [signed-by=$keyring] $mirror sid main" >"$work/sources.list"
apt_opts=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
)
apt-get "${apt_opts[@]}" update -q
(cd "$work/debs" && apt-get "${apt_opts[@]}" download \
  "juce-modules-source=$juce_deb_version" "juce-modules-source-data=$juce_deb_version")

rm -rf "$juce_dir"
mkdir -p "$juce_dir"
for deb in "$work"/debs/*.deb; do
  dpkg -x "$deb" "$juce_dir"
done
test -d "$juce_dir/usr/share/juce/modules/juce_core"
touch "$juce_dir/.complete"
echo "setup: JUCE $juce_version unpacked in $juce_dir"
