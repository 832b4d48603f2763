#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config git libfreetype-dev libsdl2-dev libgtest-dev
  libgmock-dev libbenchmark-dev console-data console-setup-linux fonts-dejavu-core
  fonts-blankenburg xvfb xdotool imagemagick libx11-dev clang libclang-rt-dev gzip
  libharfbuzz-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
