// Text drawing with a bitmap font: glyph coverage blended onto the screen.
#include <algorithm>

#include "fontlib/bitmap_font.h"
#include "fontlib/blend_table.h"
#include "platform/draw.h"
#include "platform/screen.h"

namespace {

void drawBox(Image* scr, const BitmapFont& font, int32_t x, int32_t y, const std::string& text) {
    const size_t n = text.size();
    int64_t left = x;
    int64_t width = 0;
    for (size_t i = 0; i < n; ++i) {
        const GlyphMetrics& m = font.glyphs[static_cast<uint8_t>(text[i])];
        // Reach left to cover a first glyph that starts left of the pen.
        if (i == 0 && m.offsetX < 0) {
            left += m.offsetX;
            width -= m.offsetX;
        }
        const int64_t reach = static_cast<int64_t>(m.offsetX) + m.width - m.advance;
        if (n != 1 && reach > 0) width += reach;
        width += m.advance;
    }
    // A failed load leaves sheetHeight -1: no box rather than a stray row.
    if (width <= 0 || font.sheetHeight <= 0) return;
    const int64_t x1 = std::max<int64_t>(left, 0);
    const int64_t x2 = std::min<int64_t>(left + width - 1, scr->width - 1);
    const int64_t y1 = std::max<int64_t>(y, 0);
    const int64_t y2 = std::min<int64_t>(static_cast<int64_t>(y) + font.sheetHeight - 1, scr->height - 1);
    if (x1 > x2 || y1 > y2) return;
    drawFilledRectangle(scr, static_cast<int32_t>(x1), static_cast<int32_t>(y1),
                        static_cast<int32_t>(x2), static_cast<int32_t>(y2), font.backgroundColour);
}

}  // namespace

void drawFontText(BitmapFont& font, int32_t x, int32_t y, const std::string& text) {
    Image* scr = screen();
    if (scr == nullptr) return;
    lockScreen();  // one lock for the whole text; the pixel writes below nest in it
    if (font.drawBackground != 0) drawBox(scr, font, x, y, text);

    // The sheet as far as both the fields and the image itself reach.
    int64_t sheetW = font.sheetWidth;
    int64_t sheetH = font.sheetHeight;
    if (font.sheet != nullptr) {
        sheetW = std::min<int64_t>(sheetW, font.sheet->width);
        sheetH = std::min<int64_t>(sheetH, font.sheet->height);
    }
    const int64_t pitch = font.sheetPitch;
    const bool haveSheet =
        font.sheetPixels != nullptr && sheetW > 0 && sheetH > 0 && pitch >= sheetW * 4;

    const int16_t* table = blendStepTable();
    int64_t pen = x;
    for (unsigned char c : text) {
        const GlyphMetrics& m = font.glyphs[c];
        if (haveSheet && m.width > 0 && m.height > 0) {
            int64_t sx = m.sheetX;
            int64_t sy = 0;
            if (font.style < 3) {
                sx += m.offsetX;
                sy += m.offsetY;
            }
            const int64_t left = pen + m.offsetX;
            const int64_t top = static_cast<int64_t>(y) + m.offsetY;
            // Rows and columns that lie inside both the sheet and the screen;
            // everything else is coverage 0 or off the screen.
            const int64_t r0 = std::max<int64_t>({0, -sy, -top});
            const int64_t r1 = std::min<int64_t>({m.height, sheetH - sy, scr->height - top});
            const int64_t k0 = std::max<int64_t>({0, -sx, -left});
            const int64_t k1 = std::min<int64_t>({m.width, sheetW - sx, scr->width - left});
            const uint32_t penColour = font.penColour;
            for (int64_t r = r0; r < r1; ++r) {
                font.rowCursor = font.sheetPixels + (sy + r) * pitch;
                const uint32_t* src = reinterpret_cast<const uint32_t*>(font.rowCursor);
                uint32_t* dst = reinterpret_cast<uint32_t*>(scr->pixels + (top + r) * scr->pitch);
                for (int64_t k = k0; k < k1; ++k) {
                    const uint32_t a = src[sx + k] >> 24;
                    if (a == 0) continue;  // no ink: the screen is neither read nor written
                    uint32_t& d = dst[left + k];
                    d = blendWithTable(table, d & 0xFFFFFFu, penColour, a);  // = blendColour
                }
            }
        }
        pen += m.advance;
    }
    unlockScreen();
}
