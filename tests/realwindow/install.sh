#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs land in PREFIX/bin,
# the demo's sample fonts in PREFIX/share/bitmapfont, the maker's desktop
# entry in PREFIX/share/applications. Then the installed demo, started in a
# folder without the fonts, must show in its window the frame the headless
# demo draws with both fonts found.
# Usage: install.sh CMAKE BUILD_DIR HAS_EXPORT(0/1) FRAME_TOOL FONT_DIR WORKDIR.
# Exit 77 (skipped) only when Xvfb is missing.
set -uo pipefail
cmake=$1 build=$2 has_export=$3 frame_tool=$4 font_dir=$5 work=$6

source "$(dirname "$0")/xvfb_session.sh"
require_tools xdotool import

rm -rf "$work" && mkdir -p "$work/elsewhere"
prefix=$work/prefix shot=$work/shot.ppm
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

programs=(bitmapfont-maker bitmapfont-demo)
[ "$has_export" = 1 ] && programs+=(bitmapfont-export)
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "$prefix/bin/$p was not installed"
done
for f in "Leipzig Fraktur Heavy/Leipzig Fraktur Heavy" LFH_DrawStringOpti/LFH_DrawStringOpti; do
  for ext in bmp descriptor; do
    cmp -s "$font_dir/$f.$ext" "$prefix/share/bitmapfont/$f.$ext" ||
      fail "share/bitmapfont/$f.$ext missing or not the built one"
  done
done
echo "ok: programs in bin, sample fonts in share/bitmapfont"

entry=$prefix/share/applications/bitmapfont-maker.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
for line in "[Desktop Entry]" "Type=Application" "Exec=\"$prefix/bin/bitmapfont-maker\"" "Icon=bitmapfont-maker"; do
  grep -qxF -- "$line" "$entry" || fail "the desktop entry lacks the line $line"
done
grep -q '^Name=.' "$entry" || fail "the desktop entry has no name"
echo "ok: the desktop entry starts the installed maker"

# The icon it names, in the sizes desktops look for: PNG files of that many
# pixels a side (the width and height are the IHDR's first eight bytes).
for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/bitmapfont-maker.png
  [ -f "$icon" ] || fail "no icon at $icon"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "$size $size" ] || fail "$icon is $dims, not $size x $size"
done
echo "ok: the icon in 48, 128 and 256 pixels"

start_xvfb "$work"
cd "$work/elsewhere" || fail "cannot enter $work/elsewhere"
"$prefix/bin/bitmapfont-demo" >"$work/demo.out" 2>&1 &
demo_pid=$!
started "$demo_pid"
find_window "$demo_pid"

# The headless frame is drawn where the fonts are, so it shows all three lines.
screenshot_matches() {
  import -window "$wid" -depth 8 "ppm:$shot" 2>/dev/null &&
    (cd "$font_dir" && "$frame_tool" "$shot") >"$work/check.txt"
}
wait_for 20 screenshot_matches ||
  fail "the installed demo's window differs from the frame with its fonts: $(cat "$work/check.txt")"
echo "ok: the installed demo, started elsewhere, draws with its installed fonts"

xdotool key space
expect_exit_0 "$demo_pid" "the installed demo, after a key," "$work/demo.out"
echo "ok: a key ends it with status 0"
echo "1 passed, 0 failed"
