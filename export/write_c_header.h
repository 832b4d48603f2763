// The font as one self-contained C99 header for microcontroller display
// libraries: the glyph pixels in one static const uint8_t array, a glyph
// table sorted by code point, line height and base, and a lookup function.
#pragma once
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/c_text.h"
#include "export/glyphs.h"

struct CHeaderExtras {
    // Written after each array's declarator (the pixels, the glyphs, the
    // kerning pairs), such as PROGMEM or __attribute__((section(".x"))).
    std::string attribute;
    // The pairs of font.kernings (sorted by first, then second) as a table
    // and the lookup NAME_kerning(first, second).
    bool kerning = false;
};

bool writeCHeader(const BmFont& font, const std::vector<GlyphBitmap>& glyphs, bool mono, const std::string& name,
                  std::string& header, std::string& error, const CHeaderExtras& extras = {});
// The header's bytes for font.chars (ascending ids) with glyphs[i] holding
// chars[i]'s coverage (GlyphBitmap rows top-down, 0 empty .. 255 full).
// Each glyph's pixels are its whole rectangle, width x height as in the
// descriptor, padding (font.info.padding) included as blank pixels, rows
// top-down. Without mono a pixel is one byte of coverage; with mono one bit
// (set for coverage 128 and up), the leftmost pixel in the high bit, each
// row padded to whole bytes. When any glyph is RGBA (colour glyphs, looks)
// every pixel is four bytes R, G, B, A (coverage glyphs white, their
// coverage as alpha) and mono does not apply. The table's fields take the
// smallest integer types that hold their values, widest first. Names start
// with cIdentifier(name). False with error when the pixels pass the 4 GB
// that the table's 32-bit offsets reach.
