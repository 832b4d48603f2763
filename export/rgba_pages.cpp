// RGBA page painting.
#include "export/rgba_pages.h"

#include <cstring>
#include <new>

#include "export/page_bands.h"

bool anyRgbaGlyph(const std::vector<GlyphBitmap>& glyphs) {
    for (const GlyphBitmap& g : glyphs) {
        // A filled rgba array is what marks a glyph as RGBA; the painter below makes the same test
        // glyph by glyph.
        if (!g.rgba.empty()) return true;
    }
    return false;
}

bool paintRgbaPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
                   const int32_t padding[4], const PagePalette& palette, int32_t workers, PageImage& image) {
    int32_t pageWidth = 0, pageHeight = 0;
    pageSize(layout, page, pageWidth, pageHeight);
    const size_t w = static_cast<size_t>(pageWidth), h = static_cast<size_t>(pageHeight);
    // A reused image isn't cleared, as the background step overwrites the old pixels.
    if (image.rgba == nullptr || image.width != pageWidth || image.height != pageHeight) {
        image.rgba.reset(new (std::nothrow) uint8_t[w * h * 4]);
        // The old buffer is gone by now while width and height keep their values; the null test
        // above makes a later call allocate again.
        if (image.rgba == nullptr) return false;
        image.width = pageWidth;
        image.height = pageHeight;
    }
    uint8_t* const px = image.rgba.get();
    paintInBands(
        layout, page, w, h, 4, glyphs, padding, workers,
        [&](size_t top, size_t bottom) {
            // Rows top up to but not including bottom.
            for (size_t p = top * w; p < bottom * w; ++p) std::memcpy(px + p * 4, palette.rgba[0], 4);
        },
        [&](const GlyphBitmap& g, size_t glyphRow, size_t y, size_t x) {
            const size_t gw = static_cast<size_t>(g.width);
            uint8_t* dst = px + (y * w + x) * 4;
            if (!g.rgba.empty()) {
                // Copied, not blended: transparent glyph pixels replace the background too.
                std::memcpy(dst, g.rgba.data() + glyphRow * gw * 4, gw * 4);
                return;
            }
            const uint8_t* src = g.coverage.data() + glyphRow * gw;
            // Coverage 0 picks entry 0, the same colour as the background.
            for (size_t i = 0; i < gw; ++i) std::memcpy(dst + i * 4, palette.rgba[src[i]], 4);
        });
    return true;
}
