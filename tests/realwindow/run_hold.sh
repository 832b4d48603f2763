#!/usr/bin/env bash
# The toolkit's main loop in a real window: holding an arrow button for a
# second fires it on the press, again 0.8 s later and then every 0.05 s, as
# many times as the hold lasted; a key and the close request still come at
# once while the loop waits for input.
# Usage: run_hold.sh HOLD_PROBE WMCLOSE WORKDIR. Exit 77 (skipped) only when
# Xvfb is missing.
set -uo pipefail
probe=$1 wmclose=$2 work=$3

source "$(dirname "$0")/xvfb_session.sh"
require_tools xdotool awk

rm -rf "$work" && mkdir -p "$work"
log=$work/hold.log
fail_details() { echo "--- probe log:"; cat "$log" 2>/dev/null; }
logged() { grep -qxF -- "$1" "$log" 2>/dev/null; }
logged_like() { grep -qx -- "$1" "$log" 2>/dev/null; }

start_xvfb "$work"

"$probe" "$log" &
probe_pid=$!
started "$probe_pid"
wait_for 10 logged ready || fail "the probe did not open its window"
find_window "$probe_pid"

xdotool mousemove --window "$wid" 58 57
wait_for 10 logged "pointer 58 57" || fail "the pointer over the arrow was not seen"
# Holds the arrow for a second and checks the fires logged since line
# $1 of the log.
hold_once() {
  local from=$1
  xdotool mousedown 1
  sleep 1
  xdotool mouseup 1
  wait_for 10 logged_since "$from" "left 2 .*" || { echo "the release was not seen" >"$work/check.txt"; return 1; }
  # Press and release times as the probe saw them, the fires between them,
  # and what the repeat timing allows for that hold.
  tail -n +"$from" "$log" | awk '
    $1 == "left" && $2 == 3 { press = $3 }
    $1 == "left" && $2 == 2 { release = $3 }
    $1 == "fire" { fire[n++] = $2 }
    END {
      if (press == "" || release == "") { print "no press or release logged"; exit 1 }
      hold = release - press
      if (n < 1 || fire[0] != press) { print "the press itself did not fire"; exit 1 }
      # The first hold sample comes one poll after the press; the first repeat
      # 0.8 s after it, then one every 0.05 s while held. Never early; on a
      # loaded machine a poll can come late, so a repeat may be up to 50 ms
      # late and the hold may end one or two repeats short.
      expected = 1
      if (hold > 0.801) expected += 1 + int((hold - 0.801) / 0.05)
      if (n < expected - 2 || n > expected) {
        printf "held %.3f s: %d fires, expected %d (or up to two fewer)\n", hold, n, expected; exit 1
      }
      if (n < 4) { printf "held only %.3f s: %d fires\n", hold, n; exit 1 }
      first = fire[1] - fire[0]
      if (first < 0.800 || first > 0.900) { printf "first repeat after %.4f s\n", first; exit 1 }
      for (i = 2; i < n; i++) {
        gap = fire[i] - fire[i - 1]
        if (gap < 0.050 || gap > 0.100) { printf "repeat %d after %.4f s\n", i, gap; exit 1 }
      }
      printf "held %.3f s: %d fires, first repeat after %.4f s\n", hold, n, first
    }' >"$work/check.txt"
}
logged_since() { tail -n +"$1" "$log" 2>/dev/null | grep -qx -- "$2"; }

# A loaded machine (the sanitizer build beside other tests) can hold a poll
# back past what the check allows; a second hold tells that from a fault,
# which shows in both.
if ! hold_once 1; then
  echo "first hold: $(cat "$work/check.txt"); holding again"
  hold_once $(($(wc -l <"$log") + 1)) || fail "$(cat "$work/check.txt")"
fi
echo "ok: $(cat "$work/check.txt")"

# The loop now waits for input with every button up: a key and the close
# request wake it.
xdotool key a
wait_for 10 logged "key 0 97" || fail "a key typed while the loop waits was not seen"
echo "ok: a key while idle"
"$wmclose" "$wid" || fail "could not send WM_DELETE_WINDOW"
wait_for 10 logged close || fail "the close request did not end the loop"
expect_exit_0 "$probe_pid" "the probe, after the close request," "$log"
echo "ok: the close request while idle"
echo "1 passed, 0 failed"
