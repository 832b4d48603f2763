#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: unit tests,
# headless whole-program tests and real-window tests under Xvfb (normal build),
# the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer,
# and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
bash scripts/prepare-build.sh
jobs=$(nproc)

cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Any sanitizer report stops the process with a failing status; the log is
# searched as well, so a report from a child whose status a test ignored
# still fails the run.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBFM_SANITIZE=ON -DBFM_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
if grep -nE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' \
    build-asan/Testing/Temporary/LastTest.log; then
  echo "sanitizer reports in the sanitizer build (see above)"
  exit 1
fi

if [ -f tests/fuzz/run.sh ]; then
  bash tests/fuzz/run.sh
fi
echo "all tests passed"
