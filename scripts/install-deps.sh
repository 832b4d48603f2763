#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
# With --tests also what only the tests use and the programs never do
# (Chromium, for the web engine that draws the exporter's fonts).
#   install-deps.sh [--tests]
set -euo pipefail
packages=(build-essential cmake pkg-config git libfreetype-dev libsdl2-dev libgtest-dev
  libgmock-dev libbenchmark-dev console-data console-setup-linux fonts-dejavu-core
  fonts-dejavu-extra fonts-blankenburg xvfb xdotool imagemagick libx11-dev clang libclang-rt-dev gzip
  libpng-dev libstb-dev libharfbuzz-dev libisal-dev love fonts-wqy-zenhei
  fonts-noto-color-emoji fonts-inter-variable fonts-inter fonts-cantarell)
if [ "${1:-}" = --tests ]; then
  packages+=(chromium)
fi
# node and npm (the exporter's reader tests): Debian's own only where the
# commands are missing, as it conflicts with a nodejs package from elsewhere.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
