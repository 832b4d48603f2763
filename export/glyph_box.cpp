// Copying coverage rows into a padded rectangle.
#include "export/glyph_box.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> glyphBox(const BmChar& c, const GlyphBitmap& g, int32_t padUp, int32_t padLeft) {
    const size_t w = static_cast<size_t>(std::max(0, c.width)), h = static_cast<size_t>(std::max(0, c.height));
    std::vector<uint8_t> box(w * h, 0);
    const int32_t columns = std::min(g.width, c.width - padLeft);
    if (columns <= 0) return box;
    for (int32_t gy = 0; gy < g.rows; ++gy) {
        const int32_t y = gy + padUp;
        if (y >= c.height) break;
        std::memcpy(box.data() + static_cast<size_t>(y) * w + static_cast<size_t>(padLeft),
                    g.coverage.data() + static_cast<size_t>(gy) * static_cast<size_t>(g.width),
                    static_cast<size_t>(columns));
    }
    return box;
}
