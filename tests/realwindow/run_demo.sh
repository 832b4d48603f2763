#!/usr/bin/env bash
# bitmapfont-demo in a real window: starts its own Xvfb, runs the demo in the
# folder of its sample fonts, checks that a screenshot equals the headless
# frame pixel for pixel, then ends it with a key and checks its exit status.
# Usage: run_demo.sh DEMO FRAME_TOOL FONT_DIR WORKDIR. Exit 77 (skipped) only
# when Xvfb is missing.
set -uo pipefail
demo=$1 frame_tool=$2 font_dir=$3 work=$4

source "$(dirname "$0")/xvfb_session.sh"
require_tools xdotool import
for f in "Leipzig Fraktur Heavy/Leipzig Fraktur Heavy.bmp" "LFH_DrawStringOpti/LFH_DrawStringOpti.bmp"; do
  [ -f "$font_dir/$f" ] || { echo "FAIL: sample font $font_dir/$f was not built"; exit 1; }
done

rm -rf "$work" && mkdir -p "$work"
shot=$work/shot.ppm


start_xvfb "$work"

cd "$font_dir" || fail "cannot enter $font_dir"
"$demo" >"$work/demo.out" 2>&1 &
demo_pid=$!
started "$demo_pid"
find_window "$demo_pid"

screenshot_matches() {
  import -window "$wid" -depth 8 "ppm:$shot" 2>/dev/null &&
    "$frame_tool" "$shot" "$work/headless.ppm" >"$work/check.txt"
}
wait_for 20 screenshot_matches || fail "screenshot differs from the headless frame: $(cat "$work/check.txt")"
echo "ok: the window shows the headless frame exactly"

kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before any key"
xdotool key space
expect_exit_0 "$demo_pid" "the demo, after a key," "$work/demo.out"
echo "ok: a key ends the demo with status 0"
echo "1 passed, 0 failed"
