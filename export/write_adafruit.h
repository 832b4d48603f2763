// The font for Adafruit GFX: one header NAME.h holding NAMEBitmaps[],
// NAMEGlyphs[] and the GFXfont NAME, all PROGMEM, in the layout of the
// library's gfxfont.h (include it, or Adafruit_GFX.h, first).
#pragma once
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/glyphs.h"

bool writeAdafruitFont(const BmFont& font, const std::vector<GlyphBitmap>& glyphs, const std::string& name,
                       std::string& header, std::string& error);
// The header for font.chars (ascending ids, all within 0..255) with
// glyphs[i] holding chars[i]'s coverage, a pixel set for coverage 128 and
// up. One GFXglyph for every code from the first char to the last (a code
// the font lacks gets an empty one): bitmapOffset, width and height of the
// rectangle (padding blank), xAdvance, xOffset, and yOffset from the
// baseline row (yoffset - base + 1); yAdvance is lineHeight. Each glyph's
// rows are one bit stream from the high bit, padded to a byte at its end.
// False with error for no chars, a code past 255, a bitmap past 65,535
// bytes or a value past its field (naming the glyph). NAME in the array
// and font names is cVariableName(name).
