#!/usr/bin/env bash
# The SDL2 window for real: starts its own Xvfb, runs the probe program, drives
# it with xdotool and checks what it logs and what a screenshot shows.
# Usage: run.sh PROBE WMCLOSE BINDKEYS COVER WORKDIR. Exit 77 (skipped) only when Xvfb is missing.
set -uo pipefail
probe=$1 wmclose=$2 bindkeys=$3 cover=$4 work=$5

source "$(dirname "$0")/xvfb_session.sh"
require_tools xdotool import

rm -rf "$work" && mkdir -p "$work"
log=$work/probe.log shot=$work/shot.ppm
fail_details() { echo "--- probe log:"; cat "$log" 2>/dev/null; }

logged() { grep -qxF -- "$1" "$log" 2>/dev/null; }

start_xvfb "$work"

"$probe" "$log" &
probe_pid=$!
started "$probe_pid"
wait_for 10 logged ready || fail "the probe did not open its window"
find_window "$probe_pid"

screenshot_matches() {
  import -window "$wid" -depth 8 "ppm:$shot" 2>/dev/null && "$probe" --check "$shot" "$@" >"$work/check.txt"
}
wait_for 10 screenshot_matches || fail "screenshot differs from the drawn pattern: $(cat "$work/check.txt")"
echo "ok: the screenshot shows the pattern exactly"

# Pointer and buttons: xdotool's 1 left, 2 middle, 3 right are our 1, 4, 2.
xdotool mousemove --window "$wid" 37 23
wait_for 10 logged "pointer 37 23 0" || fail "pointer move to 37, 23 not seen"
for pair in "1 1" "2 4" "3 2"; do
  set -- $pair
  xdotool mousedown "$1"
  sleep 0.08
  xdotool mouseup "$1"
  wait_for 10 logged "pointer 37 23 $2" || fail "xdotool button $1 not seen as bits $2"
done
# The last release may still be on its way when the right button is seen.
buttons_in_order() {
  grep -x "pointer 37 23 [0-7]" "$log" | tr '\n' ' ' |
    grep -qF "pointer 37 23 0 pointer 37 23 1 pointer 37 23 0 pointer 37 23 4 pointer 37 23 0 pointer 37 23 2 pointer 37 23 0 "
}
wait_for 10 buttons_in_order || fail "button changes out of order"
echo "ok: click at 37, 23 with left, middle and right"

# A quick click, down and up back to back (a tap), arrives in one wake-up of
# the probe's wait for input: still seen as pressed, then released.
seen=$(wc -l <"$log")
xdotool mousedown 1 mouseup 1
quick_click_seen() {
  tail -n +$((seen + 1)) "$log" | grep -x "pointer 37 23 [0-7]" | paste -sd' ' |
    grep -qxF "pointer 37 23 1 pointer 37 23 0"
}
wait_for 10 quick_click_seen || fail "a quick click was not seen as pressed, then released"
echo "ok: a quick click"

wait_for 10 screenshot_matches 37 23 || fail "the box drawn at the click is not shown: $(cat "$work/check.txt")"
echo "ok: the screenshot shows the box drawn at the click"

xdotool mousemove 0 0  # the window is centred: this is outside it
wait_for 10 logged "pointer -1 -1 0" || fail "pointer outside the window not reported as -1, -1"
echo "ok: pointer outside the window"

# The non-ASCII letters get keys of their own first. Only now: the map lasts
# while some client stays connected, and Xvfb resets it when the last leaves.
# Typed text arrives as code page 437 bytes (e acute 130, a diaeresis 132);
# the euro sign, which code page 437 lacks, gives "?" (63).
"$bindkeys" eacute EuroSign adiaeresis || fail "could not bind eacute, EuroSign, adiaeresis to spare keycodes"
# xdotool reads its text in the locale's encoding: a new machine may have none set.
LC_ALL=C.UTF-8 xdotool type --delay 40 'aZ!é€ä'
xdotool key --delay 40 Return BackSpace Tab Escape Left Right Up Down Home End Prior Next \
  Insert Delete F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 shift+Tab
# The keypad with NumLock off (as Xvfb starts) gives the main block's codes.
xdotool key --delay 40 KP_Home KP_Up KP_Prior KP_Left KP_Right KP_End KP_Down KP_Next \
  KP_Insert KP_Delete
expected="key 97|key 90|key 33|key 130|key 63|key 132|key 13|key 8|key 9|key 27|key 255 75|key 255 77|key 255 72|key 255 80|key 255 71|key 255 79|key 255 73|key 255 81|key 255 82|key 255 83|key 255 59|key 255 60|key 255 61|key 255 62|key 255 63|key 255 64|key 255 65|key 255 66|key 255 67|key 255 68|key 255 15|key 255 71|key 255 72|key 255 73|key 255 75|key 255 77|key 255 79|key 255 80|key 255 81|key 255 82|key 255 83"
keys_arrived() { [ "$(grep '^key' "$log" | paste -sd'|')" = "$expected" ]; }
wait_for 10 keys_arrived || fail "keys: got $(grep '^key' "$log" | paste -sd'|'), expected $expected"
echo "ok: typed text, special keys and the keypad"

# The wheel: X buttons 5 and 4 are one notch down and up; with Shift held a
# notch goes across. None is lost, each comes on its own.
xdotool mousemove --window "$wid" 50 30
wait_for 10 logged "pointer 50 30 0" || fail "pointer move to 50, 30 not seen"
xdotool click 5 click 5 click 4 keydown shift click 5 keyup shift
expected_wheel="wheel 0 1|wheel 0 1|wheel 0 -1|wheel 1 0"
wheel_arrived() { [ "$(grep '^wheel' "$log" | paste -sd'|')" = "$expected_wheel" ]; }
wait_for 10 wheel_arrived || fail "wheel: got $(grep '^wheel' "$log" | paste -sd'|'), expected $expected_wheel"
echo "ok: wheel notches down, up and across"

# A button dragged out of the window and back in reads as up until released.
xdotool mousedown 1
wait_for 10 logged "pointer 50 30 1" || fail "press at 50, 30 not seen"
seen=$(wc -l <"$log")
xdotool mousemove 0 0
sleep 0.1
xdotool mousemove --window "$wid" 44 33
wait_for 10 logged "pointer 44 33 0" || fail "the held button came back as down: $(tail -n +$((seen + 1)) "$log" | paste -sd'|')"
xdotool mouseup 1
xdotool mousedown 1
wait_for 10 logged "pointer 44 33 1" || fail "a new press after the phantom one not seen"
xdotool mouseup 1
tail -n +$((seen + 1)) "$log" | grep -q "^pointer -1 -1 1" && fail "a button outside the window read as down"
echo "ok: a button held back into the window reads as up until released"

# Covered and uncovered while it waits for input, the window paints itself
# again, with the box of the last press (44, 33).
"$cover" "$wid" || fail "could not cover the window"
wait_for 10 screenshot_matches 44 33 || fail "after being covered the window is not repainted: $(cat "$work/check.txt")"
echo "ok: repainted after exposure"

"$wmclose" "$wid" || fail "could not send WM_DELETE_WINDOW"
wait_for 10 logged close || fail "the close request did not arrive as 255 107"
wait "$probe_pid"
status=$?
probe_pid=''
[ "$status" -eq 0 ] || fail "the probe ended with status $status"
logged "key 255 107" || fail "close request not logged as key 255 107"
echo "ok: WM_DELETE_WINDOW arrives as 255 107"
echo "1 passed, 0 failed"
