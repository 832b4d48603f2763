// The glyph rasteriser: fills a BitmapFont from an open FreeType face, every
// code of a range rendered at one size into one glyph sheet.
#pragma once
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontlib/bitmap_font.h"
#include "platform/progress.h"

// What the maker's fields ask for. renderBitmapFont clamps these in place so
// the caller can show the values that were really used.
struct RenderSettings {
    int32_t pointSize = 30;                  // character height in points; at least 1
    int32_t dpi = 96;                        // resolution of both axes, passed as given
    int32_t firstChar = 32;                  // 0..255
    int32_t lastChar = 127;                  // 0..255, swapped with firstChar if below it
    int32_t style = LibraryOptimized;        // RenderStyle
    int32_t space = 1;                       // extra pixels per cell, style 1 only; at least 0
    uint32_t penColour = 0x00000000;         // 0xAARRGGBB
    uint32_t backgroundColour = 0x00FFFFFF;  // 0xAARRGGBB, the sheet's fill
};

void clampSettings(RenderSettings& settings);
// What a render makes of the settings: the range into 0..255 (swapped when
// reversed), pointSize at least 1, space at least 0; the rest as given.

bool renderBitmapFont(FT_Face face, RenderSettings& settings, BitmapFont& font,
                      const Progress* progress = nullptr);
// Resets font, clamps settings, sets face to pointSize at dpi and measures
// every code of the range, rendering each glyph once (the outline loaded
// with FT_Load_Char, then drawn by FreeType's renderer in the normal mode
// straight into the coverage kept for the sheet: the same bitmap as
// FT_LOAD_RENDER) and drawing the sheet from that coverage.
// Returns false only when FreeType refuses the size (font then holds the
// clamped range, style and colours, no sheet, no metrics). When the sheet
// would be empty (nothing loads, only blank glyphs) or cannot exist (more
// than kMaxSheetPixels, no memory) the result is true, the metrics are kept
// and the font has no sheet; sheetWidth/sheetHeight hold the computed size,
// or -1 where it does not fit in 32 bits (metrics past 32 bits saturate).
// Once the codes measured so far make the sheet too large, the rest are
// measured without being rendered, so such a size is answered quickly.
// Nothing outside the new sheet is ever drawn; no exception escapes. The
// face stays open; only its character size and glyph slot change.
// progress, when given, hears the codes measured out of the range's count,
// and the whole count once the sheet is drawn.
