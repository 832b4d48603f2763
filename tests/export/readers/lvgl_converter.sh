#!/usr/bin/env bash
# Our --format lvgl beside LVGL's own npm converter (lv_font_conv, pinned in
# the lock file, run as a program): for the same font, size and characters
# both fonts must map the same code points, and where the runs of codes leave
# one best choice, through the same character maps. (For scattered codes the
# converter splits its lists by a rule of its own and adds FORMAT0_FULL maps;
# ours are the fewest bytes of FORMAT0_TINY and SPARSE_TINY maps, so there
# only the codes are compared.)
#   lvgl_converter.sh EXPORTER NODE_PREFIX WORKDIR
set -uo pipefail
exporter=$1 prefix=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
[ -f "$prefix/unreachable" ] && { echo "SKIP: the npm registry could not be reached to install the converter"; exit 77; }
conv=$prefix/node_modules/.bin/lv_font_conv
[ -x "$conv" ] || fail "lv_font_conv is not installed in $prefix"

rm -rf "$work" && mkdir -p "$work"
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
n=0
# ASCII; Latin-1 with punctuation far away; scattered codes with a gap the
# font has no glyph for (U+03A2) inside a range.
for chars in 0x20-0x7E 0x20-0x7E,0xA0-0xFF,0x2019,0x2026,0x20AC 0x20-0x7E,0x100-0x17F,0x391-0x3C9 \
    0x20,0x30-0x39,0x41,0x43,0x45,0x391-0x3A9,0x2190-0x2193,0x2600,0x263A; do
  n=$((n + 1))
  "$exporter" --font "$sans" --size 16 --chars "$chars" --format lvgl --quiet --output "$work/ours$n" \
    2>"$work/ours$n.err" || fail "export of $chars failed: $(cat "$work/ours$n.err")"
  "$conv" --font "$sans" -r "$chars" --size 16 --bpp 4 --no-compress --format lvgl -o "$work/conv$n.c" \
    >"$work/conv$n.log" 2>&1 || fail "lv_font_conv failed on $chars: $(cat "$work/conv$n.log")"
  node "$here/lvgl_cmaps.js" "$work/ours$n.c" >"$work/ours$n.maps" || fail "cannot read our maps for $chars"
  node "$here/lvgl_cmaps.js" "$work/conv$n.c" >"$work/conv$n.maps" || fail "cannot read the converter's maps for $chars"
  if [ $n -le 3 ]; then
    diff "$work/conv$n.maps" "$work/ours$n.maps" >"$work/diff$n" || fail "maps differ for $chars: $(cat "$work/diff$n")"
    echo "$chars: $(grep -c '^map' "$work/ours$n.maps") maps, $(sed -n 's/^codes \([0-9]*\):.*/\1/p' "$work/ours$n.maps") codes, as lv_font_conv"
  else
    diff <(grep '^codes' "$work/conv$n.maps") <(grep '^codes' "$work/ours$n.maps") >"$work/diff$n" ||
      fail "the mapped codes differ for $chars: $(cat "$work/diff$n")"
    echo "$chars: $(sed -n 's/^codes \([0-9]*\):.*/\1/p' "$work/ours$n.maps") codes, as lv_font_conv"
  fi
done
