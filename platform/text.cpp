/*
 * Draws strings into an image, either with the built-in 8-pixel-wide bitmap font or with glyphs
 * copied out of another image. Both drawing routines first cut the glyph rows down to those inside
 * the target, then take the screen lock and walk the string byte by byte with a 64-bit pen
 * position. Every check that refuses a call or finds it vertically clipped away comes before the
 * lock. Without a font image, drawLibraryFontText hands the work to drawText.
 */
#include "platform/text.h"

#include <algorithm>
#include <utility>

#include "platform/screen_internal.h"

// Generated at build time from the console fonts (tools/psf_to_cpp).
extern const uint8_t kBuiltinGlyphs8[256 * 8];
extern const uint8_t kBuiltinGlyphs14[256 * 14];
extern const uint8_t kBuiltinGlyphs16[256 * 16];

// Glyphs lie end to end, so code 65 at height 16 starts at byte 65 * 16 = 1040.
const uint8_t* builtinGlyph(int32_t cellHeight, uint8_t code) {
    switch (cellHeight) {
        case 8: return kBuiltinGlyphs8 + code * 8;
        case 14: return kBuiltinGlyphs14 + code * 14;
        case 16: return kBuiltinGlyphs16 + code * 16;
        default: return nullptr;
    }
}

void drawText(Image* target, int32_t x, int32_t y, const std::string& text, uint32_t colour) {
    if (target == nullptr || target->pixels == nullptr) return;
    const int32_t h = builtinCellHeight();
    // Rows of the cell that land inside the target.
    const int64_t r0 = std::max<int64_t>(0, -int64_t{y});
    // With h = 16, y = -3 gives rows 3 to 15, and y = height - 5 gives rows 0 to 4. The 64-bit
    // arithmetic keeps extreme y values from overflowing.
    const int64_t r1 = std::min<int64_t>(h, int64_t{target->height} - y);
    if (r0 >= r1) return;
    ScreenLockGuard lock(target);
    int64_t pen = x;
    for (const char ch : text) {
        // The pen only moves right, so nothing later in the string could be visible.
        if (pen >= target->width) break;
        if (pen + 8 > 0) {
            const uint8_t* glyph = builtinGlyph(h, static_cast<uint8_t>(ch));
            for (int64_t r = r0; r < r1; ++r) {
                uint32_t* row = pixelAddress(target, 0, static_cast<int32_t>(y + r));
                const uint8_t bits = glyph[r];
                for (int64_t k = 0; k < 8; ++k) {
                    const int64_t px = pen + k;
                    // Bits 0x81 paint columns 0 and 7. The px tests trim a cell that straddles the
                    // left or right edge.
                    if ((bits & (0x80 >> k)) != 0 && px >= 0 && px < target->width) row[px] = colour;
                }
            }
        }
        pen += 8;
    }
}

void drawText(Image* target, int32_t x, int32_t y, const std::string& text) {
    drawText(target, x, y, text, foregroundColour());
}

int32_t drawLibraryFontText(Image* target, int32_t x, int32_t y, const std::string& text,
                            const Image* font, FontTextMode mode, uint32_t colour) {
    if (target == nullptr || target->pixels == nullptr) return 1;
    if (font == nullptr) {
        drawText(target, x, y, text, colour != kNoColour ? colour : foregroundColour());
        return 0;
    }
    // The clip area is the whole target.
    const int64_t clipRight = int64_t{target->width} - 1;
    const int64_t clipBottom = int64_t{target->height} - 1;
    const int64_t glyphRows = int64_t{font->height} - 1;
    // A text wholly above or below the target is no error, whatever the font.
    if (int64_t{y} + glyphRows - 1 < 0 || y > clipBottom) return 0;

    // Both images are 32-bit, so their bytes per pixel always agree.
    if (glyphRows < 1 || font->pitch < 4 || font->pixels == nullptr || font->width < 1) return 1;
    const uint8_t* header = font->pixels;
    if (header[0] != 0) return 1;
    int32_t first = header[1], last = header[2];
    // Once ordered, the two byte-sized codes give a count of 1 to 256, which start can hold.
    if (first > last) std::swap(first, last);
    const int32_t count = last - first + 1;
    // The width bytes must lie within row 0, or they would be read from the glyphs
    // or past the end of a small image.
    if (3 + int64_t{count} > int64_t{font->width} * 4) return 1;
    // Running sums of the widths: 5, 7, 6 give starts 0, 5, 12 and a total of 18. Keeping the
    // total within the font's width keeps every glyph column read below inside its row.
    int64_t start[256], total = 0;
    for (int32_t i = 0; i < count; ++i) {
        start[i] = total;
        total += header[3 + i];
    }
    if (total > font->width) return 1;

    // Glyph rows that land inside the target.
    const int64_t row0 = std::max<int64_t>(0, -int64_t{y});
    const int64_t row1 = std::min<int64_t>(glyphRows - 1, clipBottom - y);
    // Also the pen step for codes outside the font: 16 glyph rows at y = -4 leave rows 4 to 15, so
    // 12.
    const int64_t rowsLeft = row1 - row0 + 1;

    ScreenLockGuard lock(target);
    int64_t pen = x;
    for (const char ch : text) {
        if (pen > clipRight) break;
        const int32_t code = static_cast<uint8_t>(ch);
        if (code < first || code > last) {
            pen += rowsLeft;
            continue;
        }
        const int64_t w = header[3 + code - first];
        const int64_t sx = start[code - first];
        if (pen + w >= 0) {
            const int64_t k0 = std::max<int64_t>(0, -pen);
            // Columns k0 up to but not including k1 are visible. In a target 100 wide, a glyph 8
            // wide at pen 96 gets k1 = 4; at pen -3 it starts from k0 = 3.
            const int64_t k1 = std::min<int64_t>(w, clipRight - pen + 1);
            for (int64_t r = row0; r <= row1; ++r) {
                const uint32_t* src = pixelAddress(font, 0, static_cast<int32_t>(r + 1));
                uint32_t* dst = pixelAddress(target, 0, static_cast<int32_t>(y + r));
                for (int64_t k = k0; k < k1; ++k) {
                    const uint32_t s = src[sx + k];
                    if (mode == FontTextMode::Opaque)
                        dst[pen + k] = s;
                    else if ((s & 0xFFFFFFu) != kMaskRgb)
                        dst[pen + k] = s & 0xFFFFFFu;
                }
            }
        }
        pen += w;
    }
    return 0;
}
