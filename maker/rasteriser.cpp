// renderBitmapFont: measure every glyph, align on a common baseline, lay the
// cells out in the chosen style, then render again and colour the sheet.
#include "maker/rasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "maker/coverage_band.h"
#include "platform/draw.h"


namespace {

// Sheets of this many pixels and more are written around the caches, and
// their coverage is held this many columns at a time.
constexpr int64_t kLargeSheetPixels = int64_t{1} << 20;
constexpr int64_t kBandColumns = 1024;

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Metrics of a sheet that cannot exist can be past 32 bits; they are kept
// only for the maker to report, so they saturate rather than wrap.
int32_t saturate32(int64_t v) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

bool fits32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Bytes one row needs at the bitmap's pixel mode; -1 for modes we cannot read.
int64_t rowBytes(const FT_Bitmap& bitmap) {
    const int64_t w = bitmap.width;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (w + 7) / 8;
    case FT_PIXEL_MODE_GRAY2: return (w + 3) / 4;
    case FT_PIXEL_MODE_GRAY4: return (w + 1) / 2;
    case FT_PIXEL_MODE_GRAY: return w;
    case FT_PIXEL_MODE_BGRA: return w * 4;
    default: return -1;  // LCD, LCD_V and anything newer
    }
}

// Start of row `row` counted from the top. A negative pitch means the rows
// are stored bottom-up from the start of the buffer.
const uint8_t* rowStart(const FT_Bitmap& bitmap, uint32_t row) {
    const int64_t pitch = bitmap.pitch;
    const int64_t stored = pitch >= 0 ? row : static_cast<int64_t>(bitmap.rows) - 1 - row;
    return bitmap.buffer + stored * (pitch >= 0 ? pitch : -pitch);
}

// A glyph counts as loaded when FreeType says so and hands over a bitmap we
// can read; anything else is left out like a code that fails to load.
bool loadGlyph(FT_Face face, int32_t code) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->bitmap.width == 0 || slot->bitmap.rows == 0) return true;
    return slot->format == FT_GLYPH_FORMAT_BITMAP && glyphBitmapReadable(slot->bitmap);
}

// Where a glyph lies in the sheet and how wide its cell is, kept in 64 bits
// so that absurd settings are caught before anything is allocated.
struct Layout {
    bool loaded = false;
    int64_t sheetX = 0, advance = 0, width = 0, height = 0, offsetX = 0, offsetY = 0;
};

// Places one row of a glyph's 8-bit coverage in the coverage sheet. Large
// glyphs are mostly blank, so eight pixels are looked at together.
// blankIsBackground says nothing was placed under this row before (glyphs
// that never overlap), so the row may be copied whole; otherwise a blank
// pixel must leave the ink of a neighbour that reaches under it.
void placeGreyRow(uint8_t* dest, const uint8_t* src, int64_t count, bool blankIsBackground) {
    if (blankIsBackground) {
        std::memcpy(dest, src, static_cast<size_t>(count));
        return;
    }
    int64_t col = 0;
    for (; col + 8 <= count; col += 8) {
        uint64_t group;
        std::memcpy(&group, src + col, sizeof group);
        if (group == 0) continue;
        for (int k = 0; k < 8; ++k) {
            if (src[col + k] != 0) dest[col + k] = src[col + k];
        }
    }
    for (; col < count; ++col) {
        if (src[col] != 0) dest[col] = src[col];
    }
}

}  // namespace

bool glyphBitmapReadable(const FT_Bitmap& bitmap) {
    if (bitmap.width == 0 || bitmap.rows == 0) return true;
    const int64_t need = rowBytes(bitmap);
    if (need < 0 || bitmap.buffer == nullptr) return false;
    const int64_t pitch = bitmap.pitch;
    return (pitch >= 0 ? pitch : -pitch) >= need;
}

uint8_t glyphCoverage(const FT_Bitmap& bitmap, uint32_t row, uint32_t col) {
    const uint8_t* p = rowStart(bitmap, row);
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return ((p[col >> 3] >> (7 - (col & 7))) & 1) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return static_cast<uint8_t>(((p[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4: return static_cast<uint8_t>(((p[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 17);
    case FT_PIXEL_MODE_GRAY: return p[col];
    case FT_PIXEL_MODE_BGRA: return p[static_cast<size_t>(col) * 4 + 3];
    default: return 0;
    }
}

bool renderBitmapFont(FT_Face face, RenderSettings& settings, BitmapFont& font) {
    // The previous sheet is kept aside through the reset: a new sheet of the
    // same size takes over its memory, since a fresh buffer of many megabytes
    // costs as much again in page faults as filling it. Freed on every other way out.
    std::unique_ptr<Image, void (*)(Image*)> previous(font.sheet, destroyImage);
    font.sheet = nullptr;
    resetFont(font);

    settings.firstChar = clampInt(settings.firstChar, 0, 255);
    settings.lastChar = clampInt(settings.lastChar, 0, 255);
    if (settings.firstChar > settings.lastChar) std::swap(settings.firstChar, settings.lastChar);
    settings.pointSize = std::max<int32_t>(settings.pointSize, 1);
    settings.space = std::max<int32_t>(settings.space, 0);
    font.firstChar = settings.firstChar;
    font.lastChar = settings.lastChar;
    font.penColour = settings.penColour;
    font.backgroundColour = settings.backgroundColour;
    font.style = settings.style;

    // 26.6 height in 64 bits: a large point size must reach FreeType as
    // itself (and be refused there), not wrapped into a small one.
    const FT_F26Dot6 height = static_cast<FT_F26Dot6>(settings.pointSize) * 64;
    const FT_UInt dpi = static_cast<FT_UInt>(settings.dpi);
    if (FT_Set_Char_Size(face, 0, height, dpi, dpi) != 0) return false;

    const int32_t first = settings.firstChar, last = settings.lastChar;
    const int64_t space = settings.space;
    const int32_t style = settings.style;
    Layout layout[256];

    // Measure.
    int64_t sheetWidth = 0;
    int64_t baseline = 0;
    for (int32_t c = first; c <= last; ++c) {
        if (!loadGlyph(face, c)) continue;
        const FT_GlyphSlot slot = face->glyph;
        Layout& m = layout[c];
        m.loaded = true;
        m.sheetX = sheetWidth;
        m.advance = static_cast<int64_t>(slot->advance.x) >> 6;
        m.width = slot->bitmap.width;
        m.height = slot->bitmap.rows;
        m.offsetX = slot->bitmap_left;
        m.offsetY = slot->bitmap_top;  // raw until aligned below
        if (style == LibraryOptimized) {
            if (m.width > 0) m.advance = m.width;
            m.advance += space;
            m.offsetX = static_cast<int64_t>(std::nearbyint(static_cast<double>(space) / 2.0));
            sheetWidth += m.advance;
        } else if (style == FreetypeOriginal) {
            sheetWidth += m.advance;
        } else if (style == Condensed) {
            sheetWidth += m.width;
        }
        baseline = std::max(baseline, m.offsetY);
    }

    // Align on the baseline; codes that did not load still count with their
    // zero height, so the sheet is at least baseline rows high.
    int64_t sheetHeight = 0;
    for (int32_t c = first; c <= last; ++c) {
        Layout& m = layout[c];
        m.offsetY = baseline - m.offsetY;
        sheetHeight = std::max(sheetHeight, m.height + m.offsetY);
    }

    font.baseline = saturate32(baseline);
    for (int32_t c = first; c <= last; ++c) {
        const Layout& m = layout[c];
        GlyphMetrics& g = font.glyphs[c];
        g.sheetX = saturate32(m.sheetX);
        g.advance = saturate32(m.advance);
        g.width = saturate32(m.width);
        g.height = saturate32(m.height);
        g.offsetX = saturate32(m.offsetX);
        g.offsetY = saturate32(m.offsetY);
    }

    // A sheet that is empty or too large is not attempted: the font ends
    // without one and nothing is drawn anywhere.
    const int32_t shownWidth = fits32(sheetWidth) ? static_cast<int32_t>(sheetWidth) : -1;
    const int32_t shownHeight = fits32(sheetHeight) ? static_cast<int32_t>(sheetHeight) : -1;
    font.sheetWidth = shownWidth;
    font.sheetHeight = shownHeight;
    if (sheetWidth < 1 || sheetHeight < 1) return true;
    if (sheetWidth > kMaxSheetPixels / sheetHeight) return true;

    // Out of memory: as above; createSheet leaves the computed size alone.
    // A reused sheet is not cleared: every pixel is written below.
    if (previous && previous->width == shownWidth && previous->height == shownHeight) {
        font.sheet = previous.release();
    } else {
        previous.reset();
        if (!createSheet(font, shownWidth, shownHeight, font.backgroundColour)) return true;
    }
    int64_t size = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, size);

    // Every glyph spans the sheet's height, and a large sheet is far bigger
    // than the caches: glyphs drawn one after the other straight into it
    // would fetch its rows from memory again for each glyph. They are placed
    // as 8-bit coverage in a band of columns instead, and each column is
    // coloured once no later glyph reaches it. Background and pen are fixed
    // for the whole sheet, so the blend depends on the coverage alone;
    // coverage 0 leaves the background.
    const int64_t sheetW = font.sheetWidth, sheetH = font.sheetHeight;
    uint32_t colourOf[256];
    colourOf[0] = font.backgroundColour;
    for (uint32_t v = 1; v < 256; ++v) colourOf[v] = blendColour(font.backgroundColour, font.penColour, v);

    // Where each glyph's ink starts in the sheet, and the first column any
    // glyph from this one on can reach: the columns before it are settled.
    // In style 2 a bearing can put ink before the glyph's own cell.
    auto inkLeft = [&](const Layout& m) { return style == Condensed ? m.sheetX : m.sheetX + m.offsetX; };
    int64_t settledBefore[257];
    settledBefore[last + 1] = sheetW;
    for (int32_t c = last; c >= first; --c) {
        const int64_t left = layout[c].loaded ? std::max<int64_t>(0, inkLeft(layout[c])) : sheetW;
        settledBefore[c] = std::min(settledBefore[c + 1], left);
    }

    // In styles 1 and 3 each glyph lies wholly inside its own cell, so its
    // blank pixels may be copied without a test. In style 2 ink can reach
    // into a neighbour's cell, whose ink a blank pixel must not erase.
    const bool cellsDisjoint = style == LibraryOptimized || style == Condensed;

    try {
        // A small sheet is held whole; a large one in bands far narrower.
        const bool large = sheetW * sheetH >= kLargeSheetPixels;
        CoverageBand band(font.sheetPixels, font.sheetPitch, sheetW, sheetH, colourOf, large,
                          large ? kBandColumns : sheetW);

        // Second rendering. Coverage is clipped to the sheet: ink left of the
        // first cell (style 2) or past the last one is dropped.
        for (int32_t c = first; c <= last; ++c) {
            if (!loadGlyph(face, c) || !layout[c].loaded) continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            if (bitmap.width == 0 || bitmap.rows == 0) continue;
            const Layout& m = layout[c];
            const int64_t x0 = inkLeft(m);
            const int64_t y0 = style == Condensed ? 0 : m.offsetY;
            const int64_t colBegin = std::max<int64_t>(0, -x0);
            const int64_t colEnd = std::min<int64_t>(bitmap.width, sheetW - x0);
            const int64_t rowBegin = std::max<int64_t>(0, -y0);
            const int64_t rowEnd = std::min<int64_t>(bitmap.rows, sheetH - y0);
            if (colBegin >= colEnd) continue;
            // Should the second rendering differ from the first, the glyph may
            // no longer fit its cell; then blank pixels are tested after all.
            const bool blankIsBackground = cellsDisjoint && bitmap.width == m.width && bitmap.rows == m.height;
            // column0 is the first column that lands inside the sheet, in row 0.
            uint8_t* column0 = band.open(settledBefore[c], x0 + colBegin, x0 + colEnd);
            for (int64_t row = rowBegin; row < rowEnd; ++row) {
                uint8_t* dest = column0 + (y0 + row) * band.stride();
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    const uint8_t* src = rowStart(bitmap, static_cast<uint32_t>(row)) + colBegin;
                    placeGreyRow(dest, src, colEnd - colBegin, blankIsBackground);
                } else {
                    for (int64_t col = colBegin; col < colEnd; ++col) {
                        const uint8_t v = glyphCoverage(bitmap, static_cast<uint32_t>(row), static_cast<uint32_t>(col));
                        if (v != 0) dest[col - colBegin] = v;
                    }
                }
            }
        }
        band.finish();
    } catch (const std::bad_alloc&) {
        destroyImage(font.sheet);  // out of memory: no sheet rather than a half-drawn one
        font.sheet = nullptr;
        font.sheetPixels = nullptr;
        font.sheetPitch = 0;
        font.bytesPerPixel = 0;
    }
    return true;
}
