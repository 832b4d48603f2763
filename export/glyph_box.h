// A glyph's whole rectangle as fonts without pages carry it.
#pragma once
#include <cstdint>
#include <vector>

#include "export/bmfont_model.h"
#include "export/glyphs.h"

std::vector<uint8_t> glyphBox(const BmChar& c, const GlyphBitmap& g, int32_t padUp, int32_t padLeft);
// c.width x c.height coverage bytes of c's rectangle, rows top-down, with
// g's coverage placed padUp rows down and padLeft columns in (the padding
// blank, anything of g past the rectangle cut off). A glyph that carries
// RGBA (a colour glyph) gives its alpha.
