// Copying coverage rows into a padded rectangle.
#include "export/glyph_box.h"

#include <algorithm>
#include <cstring>

// Starts from a zeroed rectangle and copies the glyph's rows over it, so padding and uncovered
// parts stay blank. Both paddings must not be negative, as they become offsets into the buffer.
std::vector<uint8_t> glyphBox(const BmChar& c, const GlyphBitmap& g, int32_t padUp, int32_t padLeft) {
    const size_t w = static_cast<size_t>(std::max(0, c.width)), h = static_cast<size_t>(std::max(0, c.height));
    std::vector<uint8_t> box(w * h, 0);
    // Clips on the right: a width of 10 with padLeft 2 leaves 8 columns of a 9-wide glyph. Source
    // rows still advance by g.width.
    const int32_t columns = std::min(g.width, c.width - padLeft);
    if (columns <= 0 || g.rows <= 0) return box;
    const size_t pixels = static_cast<size_t>(g.width) * static_cast<size_t>(g.rows);
    // A colour glyph carries RGBA instead of coverage: its alpha is the ink.
    const bool fromAlpha = g.coverage.size() < pixels;
    if (fromAlpha && g.rgba.size() < pixels * 4) return box;
    for (int32_t gy = 0; gy < g.rows; ++gy) {
        const int32_t y = gy + padUp;
        if (y >= c.height) break;
        uint8_t* row = box.data() + static_cast<size_t>(y) * w + static_cast<size_t>(padLeft);
        const size_t from = static_cast<size_t>(gy) * static_cast<size_t>(g.width);
        if (!fromAlpha) {
            std::memcpy(row, g.coverage.data() + from, static_cast<size_t>(columns));
            continue;
        }
        // Four bytes per pixel, alpha last, hence * 4 + 3.
        for (int32_t x = 0; x < columns; ++x) row[x] = g.rgba[(from + static_cast<size_t>(x)) * 4 + 3];
    }
    return box;
}
