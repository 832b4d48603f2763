#!/usr/bin/env bash
# Installs what is missing, builds bitmapfont-demo and its two sample fonts
# (and nothing else), and starts it in the folder that holds the fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/prepare-build.sh
cmake --build build -j"$(nproc)" --target bitmapfont-demo
cd build/demo
exec ./bitmapfont-demo
