#!/usr/bin/env bash
# The four encodings of one export, read by engines' readers: the npm BMFont
# parsers under node must all give the same fields, and LÖVE, loading the
# text form under Xvfb, must draw with the same line height, base, advances
# and kerning; the pairs of DejaVu Sans at 32 px that every reader must see
# kerned tighter: AV, To, LT.
#   run_readers.sh EXPORTER NODE_PREFIX WORKDIR
set -uo pipefail
exporter=$1 prefix=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../realwindow/xvfb_session.sh"
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
[ -f "$prefix/unreachable" ] && { echo "SKIP: the npm registry could not be reached to install the readers"; exit 77; }
[ -d "$prefix/node_modules/parse-bmfont-ascii" ] || fail "the readers are not installed in $prefix"

rm -rf "$work"
mkdir -p "$work"/{txt,xml,bin,json}
# Several pages (the last smaller than scaleW x scaleH), padding, spacing,
# a fallback font and characters past Latin-1, so that every field has
# something to say.
common=(--font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  --font /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc --size 20
  --chars 32-126,0xA0-0xFF,0x4E00-0x4E20,0x20AC --max-page 256x128 --padding 1,2,0,3 --spacing 2,1 --kerning --quiet)
for f in txt xml bin json; do
  "$exporter" "${common[@]}" --format "$f" --output "$work/$f/font" || fail "export in $f failed"
done
grep -q '^common .* pages=[2-9]' "$work/txt/font.fnt" || fail "expected several pages"
last=$(ls "$work/txt"/font_*.png | sort -V | tail -1)
area=$(od -An -tu1 -j16 -N8 "$last" | awk '{print ($1*16777216+$2*65536+$3*256+$4)*($5*16777216+$6*65536+$7*256+$8)}')
[ "$area" -lt 32768 ] || fail "expected the last page smaller than 256x128"

NODE_PATH="$prefix/node_modules" node "$here/read_all.js" "$work/txt/font.fnt" "$work/xml/font.fnt" \
  "$work/bin/font.fnt" "$work/json/font.json" >"$work/node.txt" || fail "the npm readers disagree"
echo "npm readers agree on $(grep -c '^advance' "$work/node.txt") characters and $(grep -c '^kerning' "$work/node.txt") kerning pairs"
grep -q '^kerning' "$work/node.txt" || fail "no kerning pairs read"

# DejaVu Sans at 32 px in every encoding: AV, To and LT kerned tighter.
mkdir -p "$work"/k32/{txt,xml,bin,json}
for f in txt xml bin json; do
  "$exporter" --font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --size 32 --kerning --quiet --format "$f" \
    --output "$work/k32/$f/font" || fail "kerning export in $f failed"
done
NODE_PATH="$prefix/node_modules" node "$here/read_all.js" "$work/k32/txt/font.fnt" "$work/k32/xml/font.fnt" \
  "$work/k32/bin/font.fnt" "$work/k32/json/font.json" >"$work/k32.txt" || fail "the npm readers disagree on kerning"
for pair in "65 86" "84 111" "76 84"; do
  grep -q "^kerning $pair -[1-9]" "$work/k32.txt" || fail "pair $pair is not kerned tighter in what the readers read"
done

# Style flags and face names of four styles of one family, as every
# reader reads them: engines that key fonts by face must see four fonts.
for style in "DejaVuSans|DejaVu Sans|0|0" "DejaVuSans-Bold|DejaVu Sans Bold|1|0" \
    "DejaVuSans-Oblique|DejaVu Sans Oblique|0|1" "DejaVuSans-BoldOblique|DejaVu Sans Bold Oblique|1|1"; do
  file=${style%%|*} expect=${style#*|}
  mkdir -p "$work/style/$file"/{txt,xml,bin,json}
  for f in txt xml bin json; do
    "$exporter" --font "/usr/share/fonts/truetype/dejavu/$file.ttf" --chars 65-70 --quiet --format "$f" \
      --output "$work/style/$file/$f/font" || fail "style export of $file in $f failed"
  done
  got=$(NODE_PATH="$prefix/node_modules" node "$here/read_style.js" "$work/style/$file"/txt/font.fnt \
    "$work/style/$file"/xml/font.fnt "$work/style/$file"/bin/font.fnt "$work/style/$file"/json/font.json) ||
    fail "the npm readers disagree on the style of $file"
  [ "$got" = "$expect" ] || fail "$file: the readers read the style $got, not $expect"
done
echo "npm readers read the style flags of four styles"

# The metrics against the descriptor itself.
{
  sed -n 's/^common lineHeight=\([0-9]*\) base=\([0-9]*\) .*/lineHeight \1\nbase \2/p' "$work/txt/font.fnt"
  sed -n 's/^char id=\([0-9]*\) .* xadvance=\([-0-9]*\) .*/advance \1 \2/p' "$work/txt/font.fnt"
  sed -n 's/^kerning first=\([0-9]*\) second=\([0-9]*\) amount=\([-0-9]*\)$/kerning \1 \2 \3/p' "$work/txt/font.fnt"
} >"$work/descriptor.txt"
diff "$work/descriptor.txt" "$work/node.txt" || fail "the npm readers read other metrics than written"

# Distance fields declared in text, XML and JSON as web loaders read them.
for field in "sdf 8" "msdf 6" "mtsdf 12"; do
  set -- $field
  for f in txt xml json; do
    mkdir -p "$work/field/$1/$f"
    "$exporter" --font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --size 24 --chars 65-70 --"$1" "$2" \
      --quiet --format "$f" --output "$work/field/$1/$f/font" || fail "the $1 export in $f failed"
  done
  NODE_PATH="$prefix/node_modules" node "$here/read_fields.js" "$1" "$2" "$work/field/$1/txt/font.fnt" \
    "$work/field/$1/xml/font.fnt" "$work/field/$1/json/font.json" || fail "the $1 declaration is not read as written"
done

command -v love >/dev/null || fail "love is not installed"
require_tools love
mkdir -p "$work/game"
cp "$here/main.lua" "$here/conf.lua" "$work/txt/font.fnt" "$work/txt"/font_*.png "$work/game/"
sed -n 's/^advance \([0-9]*\) .*/\1/p' "$work/node.txt" >"$work/game/ids.txt"
sed -n 's/^kerning \([0-9]*\) \([0-9]*\) .*/\1 \2/p' "$work/node.txt" >"$work/game/pairs.txt"
start_xvfb "$work"
timeout 60 love "$work/game" >"$work/love.txt" 2>"$work/love.err" || fail "LÖVE failed: $(cat "$work/love.err")"
diff "$work/descriptor.txt" "$work/love.txt" || fail "LÖVE draws with other metrics than written"
echo "LÖVE agrees on $(grep -c '^advance' "$work/love.txt") characters and $(grep -c '^kerning' "$work/love.txt") kerning pairs"

# Outlined and shadowed glyphs drawn by LÖVE over white, pixel for pixel
# what the exporter's own preview shows of the same text: the grown
# rectangles, their offsets and the straight colours read as written.
for look in "outline|--outline 2:C02020 --colour FFE040" "shadow|--shadow 3,2,4:00000090 --outline 1:203060"; do
  name=${look%%|*} args=${look#*|}
  mkdir -p "$work/looks/$name"
  cp "$here/looks_main.lua" "$work/looks/$name/main.lua"
  cp "$here/conf.lua" "$work/looks/$name/"
  printf 'Outlined AVg 123' >"$work/looks/$name/text.txt"
  # shellcheck disable=SC2086
  "$exporter" --font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --size 32 $args --quiet \
    --output "$work/looks/$name/font" --preview-background FFFFFF \
    --preview 'Outlined AVg 123' "$work/looks/$name/preview.png" ||
    fail "the $name export failed"
  timeout 60 love "$work/looks/$name" >"$work/looks/$name.txt" 2>"$work/looks/$name.err" ||
    fail "LÖVE failed on the $name font: $(cat "$work/looks/$name.err")"
  ink=$(sed -n 's/^ink //p' "$work/looks/$name.txt")
  [ "${ink:-0}" -gt 1000 ] || fail "LÖVE drew almost nothing of the $name font: $(cat "$work/looks/$name.txt")"
  grep -q '^differ 0 ' "$work/looks/$name.txt" ||
    fail "LÖVE draws the $name font otherwise than the preview: $(cat "$work/looks/$name.txt")"
done
echo "LÖVE draws outlined and shadowed fonts as the preview shows them"
