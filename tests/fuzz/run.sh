#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, writes their seed
# corpora and runs each for a bounded time. Fails on any crash, leak,
# sanitizer report, timeout or out-of-memory. Figures per target (executions,
# coverage) are printed at the end and kept in build-fuzz/fuzz-summary.txt.
#   FUZZ_SECONDS  time per target (default 20)
#   FUZZ_TARGETS  space-separated subset (default: every fuzz_*.cpp)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$(pwd)
build="$src/build-fuzz"
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)

mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBFM_FUZZ=ON -DBFM_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }

if [ -n "${FUZZ_TARGETS:-}" ]; then
  targets=($FUZZ_TARGETS)
else
  targets=()
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$build" -j"$jobs" --target fuzz_seed_maker "${targets[@]}"

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/tests/fuzz/fuzz_seed_maker" "$seeds"

# Everything the targets write goes below this folder (each run makes its
# own temporary folder in it); crash files go to artifacts/.
tmp="$build/fuzz-tmp"
artifacts="$build/fuzz-artifacts"
logs="$build/fuzz-logs"
rm -rf "$tmp" "$artifacts" "$logs"
mkdir -p "$tmp" "$artifacts" "$logs"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local t=$1 corpus="$build/fuzz-corpus/$1"
  mkdir -p "$corpus"
  local status=0
  (cd "$tmp" && TMPDIR="$tmp" "$build/tests/fuzz/$t" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
    "$corpus" "$seeds/$t") >"$logs/$t.log" 2>&1 || status=$?
  echo "$status" >"$logs/$t.rc"
}

# A few targets at a time: each is bounded in time, and a machine with few
# cores still finishes in a few minutes.
parallel=$(( jobs < 4 ? jobs : 4 ))
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 0.2; done
  run_one "$t" &
done
wait

failed=0
summary="$build/fuzz-summary.txt"
: >"$summary"
for t in "${targets[@]}"; do
  rc=$(cat "$logs/$t.rc")
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$t.log" | tail -1 | awk '{print $2}')
  cov=$(grep -o 'cov: [0-9]*' "$logs/$t.log" | tail -1 | awk '{print $2}')
  line="$t: rc=$rc executions=${execs:-?} cov=${cov:-?}"
  echo "$line" | tee -a "$summary"
  # A report anywhere in the log fails the target, whatever the exit status.
  if [ "$rc" != 0 ] || ls "$artifacts/$t-"* >/dev/null 2>&1 ||
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$logs/$t.log"; then
    echo "---- $t failed; log tail:"
    tail -60 "$logs/$t.log"
    failed=1
  fi
done
rm -rf "$tmp"
if [ "$failed" != 0 ]; then
  echo "fuzzing found faults; inputs kept in $artifacts"
  exit 1
fi
echo "fuzz targets passed: ${#targets[@]}"
