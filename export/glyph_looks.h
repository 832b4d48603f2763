// Glyphs that are more than one coverage plane: an outline, a shadow and a
// gradient fill baked into each glyph, and colour glyphs (bitmap strikes and
// colour layers) in their own colours. Such a glyph comes out as straight
// (not premultiplied) RGBA, the pixels the page gets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// The looks of every glyph of an export. Colours are 0xRRGGBBAA.
struct GlyphLooks {
    int32_t outline = 0;                 // stroke width in pixels, 0: none
    uint32_t outlineColour = 0x000000FF;
    bool shadow = false;
    int32_t shadowDx = 0, shadowDy = 0;  // pixels, y down
    int32_t shadowBlur = 0;              // Gaussian radius in pixels (sigma radius / 3), 0: sharp
    uint32_t shadowColour = 0x00000080;
    bool gradient = false;               // fill runs from gradientTop to gradientBottom
    uint32_t gradientTop = 0, gradientBottom = 0;
    uint32_t fill = 0xFFFFFFFF;          // the glyph colour without a gradient
    bool opaque = false;                 // layers go over background (0xRRGGBB), alpha 255
    uint32_t background = 0;
    // The line in pixels from its top, as yoffset counts: the baseline, and
    // the line's bottom (baseline plus descent), where the gradient ends.
    int32_t base = 0, lineBottom = 0;
    bool mono = false;                   // monochrome glyphs and outlines, every layer opaque or absent

    bool effects() const { return outline > 0 || shadow || gradient; }
};

// A glyph's pixels from one FreeType face: rows top-down, straight RGBA.
// left/top as FreeType's bitmap_left/bitmap_top of the whole picture (every
// layer inside it), advance in 1/64 pixels.
struct LookedGlyph {
    int32_t width = 0, rows = 0, left = 0, top = 0;
    int64_t advance = 0;
    std::vector<uint8_t> rgba;
};

bool renderLookedGlyph(FT_Face face, FT_UInt index, bool colour, double strikeScale, const GlyphLooks& looks,
                       LookedGlyph& out, std::string& error);
// Loads glyph `index` of face and makes its picture. A colour face (colour
// true) is loaded with FT_LOAD_COLOR and keeps its colours (effects do not
// recolour it; its outline follows its alpha); any other glyph is the fill
// colour or gradient with FreeType's coverage as alpha. strikeScale (1 for
// none) scales a bitmap strike down to the size asked for with an area
// filter, metrics with it. Layers composite shadow, outline, glyph, each by
// source-over on straight colour; a pixel nothing covers keeps the colour of
// the layer nearest the glyph (the outline's, else the fill's), so that
// filtering shows no dark fringe. With mono every layer is there or not:
// where its coverage and its colour's alpha are both at least half it is
// opaque, else absent, so that every pixel's alpha is 0 or 255. False
// with error (FreeType's words where it fails) for a glyph FreeType cannot
// load, stroke or render, or one whose colour table it refuses. Throws
// std::bad_alloc when memory (FreeType's too) runs out.

// One coverage plane placed as FreeType places bitmaps (left, top y-up).
struct CoverageLayer {
    int32_t left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> a;
    uint8_t at(int32_t x, int32_t y) const;  // in picture coordinates (x right, y down from -top); 0 outside
};

CoverageLayer shadowOf(const CoverageLayer& source, int32_t dx, int32_t dy, int32_t blur);
// The shadow's coverage: source offset by dx, dy (y down) and blurred by a
// Gaussian of radius blur (sigma blur / 3, taps -blur..blur, separable, in
// single precision, rounded to nearest), growing blur pixels on every side.

void scaleDownRgba(const std::vector<uint8_t>& src, int32_t width, int32_t rows, int32_t left, int32_t top,
                   double factor, LookedGlyph& out);
// Straight RGBA src scaled by factor (0 < factor <= 1) with an area filter
// (premultiplied averages over each target pixel's footprint), placed at
// left/top (y up) in source pixels; out gets the scaled picture and its place.
