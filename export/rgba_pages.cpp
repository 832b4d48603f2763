// RGBA page painting.
#include "export/rgba_pages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "export/worker_pool.h"

bool anyRgbaGlyph(const std::vector<GlyphBitmap>& glyphs) {
    for (const GlyphBitmap& g : glyphs) {
        if (!g.rgba.empty()) return true;
    }
    return false;
}

bool paintRgbaPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
                   const int32_t padding[4], const PagePalette& palette, int32_t workers, PageImage& image) {
    int32_t pageWidth = 0, pageHeight = 0;
    pageSize(layout, page, pageWidth, pageHeight);  // the last page may be smaller
    const size_t w = static_cast<size_t>(pageWidth), h = static_cast<size_t>(pageHeight);
    if (image.rgba == nullptr || image.width != pageWidth || image.height != pageHeight) {
        image.rgba.reset(new (std::nothrow) uint8_t[w * h * 4]);
        if (image.rgba == nullptr) return false;
        image.width = pageWidth;
        image.height = pageHeight;
    }
    std::vector<size_t> onPage;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (layout.spots[i].page == page && glyphs[i].width > 0 && glyphs[i].rows > 0) onPage.push_back(i);
    }
    uint8_t* const px = image.rgba.get();
    // Bands of rows in parallel; each glyph row lies in one band.
    auto paintBand = [&](size_t top, size_t bottom) {
        for (size_t p = top * w; p < bottom * w; ++p) std::memcpy(px + p * 4, palette.rgba[0], 4);
        for (size_t i : onPage) {
            const PackSpot& spot = layout.spots[i];
            const GlyphBitmap& g = glyphs[i];
            const size_t gw = static_cast<size_t>(g.width);
            const size_t x0 = static_cast<size_t>(spot.x + padding[3]);
            const size_t y0 = static_cast<size_t>(spot.y + padding[0]);
            const size_t from = std::max(top, y0), to = std::min(bottom, y0 + static_cast<size_t>(g.rows));
            for (size_t y = from; y < to; ++y) {
                uint8_t* dst = px + (y * w + x0) * 4;
                if (!g.rgba.empty()) {
                    std::memcpy(dst, g.rgba.data() + (y - y0) * gw * 4, gw * 4);
                } else {
                    const uint8_t* src = g.coverage.data() + (y - y0) * gw;
                    for (size_t x = 0; x < gw; ++x) std::memcpy(dst + x * 4, palette.rgba[src[x]], 4);
                }
            }
        }
    };
    constexpr size_t kBand = 256;
    const size_t bands = (h + kBand - 1) / kBand;
    std::atomic<size_t> next{0};
    runOnWorkers(workerCount(workers, std::min(bands, std::max<size_t>(1, w * h * 4 / (size_t{512} << 10)))), [&](size_t) {
        for (size_t b; (b = next.fetch_add(1)) < bands;) paintBand(b * kBand, std::min(h, (b + 1) * kBand));
    });
    return true;
}
