#!/usr/bin/env bash
# Installs what is missing, builds bitmapfont-maker (and nothing else), and
# starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/prepare-build.sh
cmake --build build -j"$(nproc)" --target bitmapfont-maker
exec build/maker/bitmapfont-maker
