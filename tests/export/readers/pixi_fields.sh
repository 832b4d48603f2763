#!/usr/bin/env bash
# Distance field fonts in a real engine: Pixi v8 in Debian's Chromium loads
# an --sdf and an --msdf XML export of DejaVu Sans at 32 px, must read the
# field's type and range as declared, and draws "Hamburgefonstiv" at 1x and
# 4x: at 1x as the exporter's preview shows it, at 4x as FreeType renders
# the unhinted outline at 128 px, within the bounds the fields are held to.
# Skipped only where Chromium is missing or cannot start.
#   pixi_fields.sh EXPORTER COMPARE_INK NODE_PREFIX WORKDIR
set -uo pipefail
exporter=$1 compare=$2 prefix=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
[ -f "$prefix/unreachable" ] && { echo "SKIP: the npm registry could not be reached to install Pixi"; exit 77; }
[ -d "$prefix/node_modules/pixi.js" ] || fail "Pixi is not installed in $prefix"
chromium=$(command -v chromium) || { echo "SKIP: Debian's chromium is not installed"; exit 77; }

rm -rf "$work"
mkdir -p "$work"
text=Hamburgefonstiv
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
# type, range, and the bounds on the mean error and on the share of pixels
# off by more than one half (against the preview: whose thresholded ink
# differs).
rows=("sdf 8 0.021 0.009" "msdf 8 0.011 0.0005")
fonts=()
for row in "${rows[@]}"; do
  set -- $row
  for f in xml txt; do
    "$exporter" --font "$font" --size 32 --"$1" "$2" --format "$f" --output "$work/$1_$f" --quiet || fail "the $1 export in $f failed"
  done
  cmp -s "$work/$1_xml_0.png" "$work/$1_txt_0.png" || fail "the $1 pages differ between XML and text"
  "$exporter" --font "$font" --size 32 --"$1" "$2" --output "$work/$1_preview" --quiet \
    --preview "$text" "$work/$1_preview.png" --preview-background 000000 || fail "the $1 preview failed"
  fonts+=("$1_xml.fnt")
done

NODE_PATH="$prefix/node_modules" PUPPETEER_SKIP_DOWNLOAD=1 timeout 120 \
  node "$here/draw_pixi.js" "$chromium" "$work" "$text" 1,4 "${fonts[@]}" >"$work/pixi.txt" 2>"$work/pixi.err"
status=$?
cat "$work/pixi.txt"
[ $status -eq 77 ] && exit 77
[ $status -eq 0 ] || fail "Pixi in Chromium failed: $(cat "$work/pixi.err")"

for row in "${rows[@]}"; do
  set -- $row
  grep -qx "$1_xml.fnt $1 $2" "$work/pixi.txt" || fail "Pixi did not read distanceField $1 $2 from the $1 font"
  "$compare" "$work/$1_xml_x1.png" 1 "$3" "$4" "$text" "$work/$1_txt.fnt" "$work/$1_preview.png" ||
    fail "Pixi draws the $1 font at 1x otherwise than the preview"
  "$compare" "$work/$1_xml_x4.png" 4 "$3" "$4" "$text" "$work/$1_txt.fnt" "$font" 32 ||
    fail "Pixi draws the $1 font at 4x otherwise than FreeType renders the outline"
done
echo "Pixi reads and draws the sdf and msdf fonts as the preview and FreeType show them"
