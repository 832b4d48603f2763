// The font for LVGL 8 and 9: NAME.c holding LVGL's lv_font_fmt_txt
// structures (glyph bitmaps, glyph descriptions, character maps, kerning
// pairs) and the lv_font_t NAME, and NAME.h declaring it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/glyphs.h"

// One character map as LVGL walks them: range_start .. range_start +
// range_length - 1 onto glyph ids from glyph_id_start. A FORMAT0_TINY map
// holds every code of the range; a SPARSE_TINY map lists its codes as
// offsets from range_start.
struct LvglCmap {
    uint32_t rangeStart = 0;
    uint32_t rangeLength = 0;
    uint32_t glyphIdStart = 0;
    bool sparse = false;
    std::vector<uint16_t> offsets;  // sparse only
};

std::vector<LvglCmap> lvglCmaps(const std::vector<uint32_t>& codes);
// The maps for codes (ascending, each once; code i has glyph id i + 1):
// one FORMAT0_TINY map per run of consecutive codes, and SPARSE_TINY maps
// over several runs where that takes fewer bytes on a 32-bit controller (a
// map 20 bytes, a listed code 2). At most 511 maps (LVGL's 9-bit count) and
// ranges of at most 65,535 codes.

bool lvglKerningValues(const std::vector<BmKerning>& kernings, uint16_t& scale, std::vector<int8_t>& values);
// The kerning scale and the stored value of each amount (whole pixels):
// LVGL moves the pen by (value * kern_scale) >> 4 sixteenths of a pixel. The
// scale is 16 while every amount lies within -8..7 pixels, else the
// smallest power of two that keeps the values within -128..127 (exact up to
// 127 pixels). False when an amount is past what 16 bits of scale reach.

struct LvglSettings {
    int bpp = 4;             // 1, 2, 4 or 8
    bool compress = false;   // 2 or 4 bits only
    bool large = false;      // LV_FONT_FMT_TXT_LARGE fields
    int32_t underlinePosition = 0, underlineThickness = 0;  // pixels
};

bool writeLvglFont(const BmFont& font, const std::vector<GlyphBitmap>& glyphs, const LvglSettings& settings,
                   const std::string& name, std::string& header, std::string& source, std::string& error);
// NAME.h and NAME.c (in that order) for font.chars (ascending ids) with
// glyphs[i] holding chars[i]'s coverage; each glyph is its whole rectangle
// (padding blank). False with error naming the glyph and the field for a
// value past the field's width (the default widths, or the large ones with
// settings.large), or for more than 65,535 glyphs. The font object and
// every other name start with cVariableName(name).
