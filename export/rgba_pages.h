// Pages that hold RGBA glyphs (colour glyphs, outlines, shadows, gradients):
// painted as 32-bit pixels instead of one coverage byte each.
#pragma once
#include <cstdint>
#include <vector>

#include "export/glyphs.h"
#include "export/packing.h"
#include "export/pages.h"

bool anyRgbaGlyph(const std::vector<GlyphBitmap>& glyphs);
// Whether any glyph is RGBA, so that its pages are painted as RGBA.

bool paintRgbaPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
                   const int32_t padding[4], const PagePalette& palette, int32_t workers, PageImage& image);
// Paints page `page` as RGBA on up to `workers` threads: RGBA glyphs as
// they are, coverage glyphs through the palette, every other pixel (padding
// and the space between rectangles included) the palette's entry 0. glyph
// i goes into spots[i] inset by the left and top padding (padding = up,
// right, down, left). An image of the page's size is reused. False when
// the page's memory cannot be had.
