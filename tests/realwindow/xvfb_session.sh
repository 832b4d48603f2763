# Shared by the real-window scripts (sourced, not run): tool checks, polling,
# an Xvfb of our own, and cleanup of everything started.
#   require_tools TOOL...   exit 77 (skipped) when Xvfb is missing, fail on any other
#   fail MESSAGE            print, call fail_details if the script defines it, exit 1
#   wait_for SECONDS CMD... poll CMD every 50 ms
#   start_xvfb WORKDIR      start Xvfb on a free display and export DISPLAY
#   started PID             kill PID on exit
#   find_window PID         set wid to PID's visible window and focus it
#   expect_exit_0 PID WHAT OUTFILE  wait up to 10 s for PID to end, fail unless with status 0

started_pids=()
started() { started_pids+=("$1"); }
cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if declare -F fail_details >/dev/null; then fail_details; fi
  exit 1
}

require_tools() {
  if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed"
    exit 77
  fi
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
}

wait_for() {
  local limit=$(( $1 * 20 )); shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

start_xvfb() {
  local dir=$1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.err" &
  started $!
  wait_for 10 test -s "$dir/display" || fail "Xvfb did not start: $(cat "$dir/xvfb.err")"
  DISPLAY=:$(head -n1 "$dir/display")
  export DISPLAY
  echo "display $DISPLAY"
}

find_window() {
  wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$1" | head -n1)
  [ -n "$wid" ] || fail "no visible window for process $1"
  xdotool windowfocus --sync "$wid"
}

expect_exit_0() {
  local pid=$1 what=$2 out=$3 status
  running() { kill -0 "$pid" 2>/dev/null; }
  stopped() { ! running; }
  wait_for 10 stopped || fail "$what did not end"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$what ended with status $status: $(cat "$out" 2>/dev/null)"
}
