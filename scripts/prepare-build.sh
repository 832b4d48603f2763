#!/usr/bin/env bash
# Installs what is missing and configures the one build folder, build, that
# start-maker.sh, start-demo.sh and run-all-tests.sh share. All three come
# here, so the folder keeps one build type and one set of options and none of
# them reconfigures or rebuilds what another has built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBFM_TESTS=ON -DBFM_BENCH=ON >/dev/null
