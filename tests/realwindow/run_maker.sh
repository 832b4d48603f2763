#!/usr/bin/env bash
# bitmapfont-maker in a real window: starts its own Xvfb, runs the headless
# walk first (frames, saved and exported files), then drives the real program through
# the same steps with xdotool, checking after each step that a screenshot
# equals the headless frame, then that the saved and exported files are the
# same (the export a text descriptor of DejaVu Sans with Latin Extended-A
# and one page), and that the window's close request ends it with status 0.
# Leaves the screenshots after the render and of the export options as
# after-render.png and export-options.png in WORKDIR.
# Usage: run_maker.sh MAKER STEPS_TOOL WMCLOSE BINDKEYS WORKDIR. Exit 77 (skipped)
# only when Xvfb is missing.
set -uo pipefail
maker=$1 steps=$2 wmclose=$3 bindkeys=$4 work=$5
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

source "$(dirname "$0")/xvfb_session.sh"
require_tools xdotool import convert
[ -f "$font" ] || { echo "FAIL: $font is missing (fonts-dejavu-core)"; exit 1; }

rm -rf "$work" && mkdir -p "$work/run" "$work/frames"
shot=$work/shot.ppm


# Both runs work in the same folder, so that the dialogs show the same path.
cd "$work/run" || fail "cannot enter $work/run"
# A folder whose row 7 is a file that is no font, for the double click.
mkdir -p bad && for f in a b c d e f g; do echo text >"bad/$f.txt"; done && echo "no font" >bad/h.ttf
# Each run starts as a first start does, with a settings folder of its own.
XDG_CONFIG_HOME=$work/config-headless "$steps" "$work/frames" >"$work/steps.out" 2>&1 ||
  fail "headless walk: $(cat "$work/steps.out")"
[ -f DejaVuSans/DejaVuSans.bmp ] || fail "the headless walk saved nothing"
mv DejaVuSans "$work/headless-saved"
[ -f Polish.fnt ] && [ -f Polish_0.png ] || fail "the headless walk exported nothing"
mkdir -p "$work/headless-exported" && mv Polish.fnt Polish_*.png "$work/headless-exported/"

start_xvfb "$work"

XDG_CONFIG_HOME=$work/config-real "$maker" >"$work/maker.out" 2>&1 &
maker_pid=$!
started "$maker_pid"
find_window "$maker_pid"

click() {
  xdotool mousemove --window "$wid" "$1" "$2"
  xdotool mousedown 1
  sleep 0.08
  xdotool mouseup 1
}
screenshot_matches() {
  import -window "$wid" -depth 8 "ppm:$shot" 2>/dev/null &&
    "$steps" --compare "$shot" "$work/frames/frame-$1.ppm" >"$work/check.txt"
}
expect_frame() {
  wait_for 20 screenshot_matches "$1" || fail "after $2 the window differs from the headless frame: $(cat "$work/check.txt")"
  echo "ok: $2"
}

expect_frame 0 "start-up"
click 525 32
expect_frame 1 "Open Font"
click 160 33
xdotool key End
xdotool key --delay 5 --repeat $(( ${#PWD} + 2 )) BackSpace
xdotool type --delay 40 "$(dirname "$font")"
xdotool key Return
expect_frame 2 "the font folder typed into the path field"
click 170 250
xdotool type --delay 40 "$(basename "$font")"
xdotool key Return
expect_frame 3 "the font file confirmed"
click 300 265
expect_frame 4 "Render"
convert "$shot" "$work/after-render.png" || fail "could not convert the screenshot"
click 300 515
expect_frame 5 "Save Bitmap Font"
click 450 483
expect_frame 6 "Save BMP"

for f in DejaVuSans.bmp DejaVuSans.descriptor; do
  cmp "DejaVuSans/$f" "$work/headless-saved/$f" || fail "$f differs from the headless save"
done
echo "ok: the saved files equal the headless ones"
click 525 515
expect_frame 7 "Export..., the options with Characters selected"
convert "$shot" "$work/export-options.png" || fail "could not convert the screenshot"
# Typed over the selected text, then Enter for "Export...".
xdotool type --delay 40 "32-126,0x104-0x17F"
expect_frame 8 "Latin Extended-A typed over Characters"
xdotool key Return
expect_frame 9 "Enter: the Export Font dialog"
click 170 480
xdotool key End
xdotool key --delay 5 --repeat 30 BackSpace
xdotool type --delay 40 "Polish.fnt"
xdotool key Return
expect_frame 10 "a name typed and Enter"
for f in Polish.fnt Polish_0.png; do
  [ -f "$f" ] || fail "the real window exported no $f"
  cmp "$f" "$work/headless-exported/$f" || fail "$f differs from the headless export"
done
head -n1 Polish.fnt | grep -q '^info face="DejaVu Sans" ' || fail "Polish.fnt names another face: $(head -n1 Polish.fnt)"
grep -q '^page id=0 file="Polish_0.png"$' Polish.fnt || fail "Polish.fnt names no page Polish_0.png"
grep -q '^char id=321 ' Polish.fnt || fail "Polish.fnt holds no U+0141"
echo "ok: the exported files equal the headless ones"

# The keypad with NumLock off edits like the main block: 30 -> 3 -> 36.
click 180 70
xdotool key --delay 40 KP_Right KP_Delete 6
expect_frame 11 "the keypad's Right and Delete in Font Height"
click 300 265
expect_frame 12 "Render at 36 points"
xdotool mousemove --window "$wid" 300 400
xdotool keydown shift click 5 click 5 keyup shift
expect_frame 13 "two wheel notches across with Shift"
click 37 457
expect_frame 14 "a trough press after the wheel: back at the start"
click 300 515
expect_frame 15 "Save Bitmap Font again"
click 200 295
click 200 295
expect_frame 16 "a double click on the saved folder: entered once"
# The letters beyond ASCII get keys of their own first (see run.sh).
"$bindkeys" lstroke zabovedot || fail "could not bind the Polish letters"
click 170 480
xdotool key End
xdotool key --delay 5 --repeat 30 BackSpace
LC_ALL=C.UTF-8 xdotool type --delay 40 'Czcionka-łż.bmp'  # in any locale
expect_frame 17 "a name with letters code page 437 lacks typed, shown as ?"
xdotool key Return
expect_frame 18 "saved under that name"
name=$(printf 'Czcionka-\xc5\x82\xc5\xbc')  # the UTF-8 bytes expected on disk
for f in "$name.bmp" "$name.descriptor"; do
  [ -f "DejaVuSans/$name/$f" ] || fail "DejaVuSans/$name/$f (UTF-8) not saved: $(ls DejaVuSans)"
  cmp "DejaVuSans/$name/$f" "$work/headless-saved/$name/$f" || fail "$f differs from the headless save"
done
echo "ok: the name typed is saved as UTF-8, like the headless one"

# A double click on a file that is no font, where the error box's OK comes:
# the box stays until OK is clicked.
click 525 32
click 160 33
xdotool key End
xdotool key --delay 2 --repeat 300 BackSpace
xdotool type --delay 20 "$work/run/bad"
xdotool key Return
sleep 0.7
click 380 177
click 380 177
expect_frame 19 "a double click on h.ttf: the box waits"
click 380 174
expect_frame 20 "its OK: the options greyed"

"$wmclose" "$wid" || fail "could not send WM_DELETE_WINDOW"
expect_exit_0 "$maker_pid" "the maker, after the close request," "$work/maker.out"
echo "ok: the close request ends the maker with status 0"
echo "1 passed, 0 failed"
