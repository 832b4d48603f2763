// renderBitmapFont: measure every glyph, align on a common baseline, lay the
// cells out in the chosen style, then render again and colour the sheet.
//
// Sections: loading and keeping a glyph's coverage (loadForSheet,
// keepCoverage, renderIntoArena); the cell layout (measureSlot, cellWidth,
// RunningSize); drawing the sheet (drawSheet, dropSheet); the render itself
// (render: measure, align, draw); the public entry points.
#include "raster/rasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include FT_BITMAP_H
#include FT_OUTLINE_H

#include "raster/glyph_coverage.h"
#include "raster/glyph_reader.h"
#include "platform/draw.h"

// FT_Load_Char presets the size of the bitmap its renderer would make from
// FreeType 2.9.1 on; the measuring relies on it.
#if FREETYPE_MAJOR < 2 || (FREETYPE_MAJOR == 2 && (FREETYPE_MINOR < 9 || (FREETYPE_MINOR == 9 && FREETYPE_PATCH < 1)))
#error "FreeType 2.9.1 or later is needed"
#endif


namespace {

// Sheets of this many pixels and more are written around the caches.
constexpr int64_t kLargeSheetPixels = int64_t{1} << 20;

// A previous sheet's buffer is kept for the next one when it is large enough
// and wastes no more than the new sheet itself or this many bytes.
constexpr int64_t kKeptSlackBytes = int64_t{64} << 20;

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

// A glyph counts as loaded when FreeType says so and hands over a bitmap we
// can read; anything else is left out like a code that fails to load.
bool loadForSheet(FT_Face face, int32_t code) {
    if (!loadGlyph(face, glyphIndexOf(face, static_cast<uint32_t>(code)), GlyphRequest{})) return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->bitmap.width == 0 || slot->bitmap.rows == 0) return true;
    return slot->format == FT_GLYPH_FORMAT_BITMAP && glyphBitmapReadable(slot->bitmap);
}

// Where a glyph lies in the sheet and how wide its cell is, kept in 64 bits
// so that absurd settings are caught before anything is allocated.
struct Layout {
    bool loaded = false;
    bool kept = false;  // its coverage is in the arena
    int64_t sheetX = 0, advance = 0, width = 0, height = 0, offsetX = 0, offsetY = 0;
    const uint8_t* coverage = nullptr;
    int64_t stride = 0;
};

bool pastLimit(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width > kMaxSheetPixels / height;
}

// The bitmap FreeType's renderer would make of the outline in the slot, as
// FT_Load_Char presets it: the renderer refuses a box past 16-bit
// coordinates, and such a glyph does not load.
bool presetRenderable(const FT_GlyphSlot slot) {
    const int64_t left = slot->bitmap_left, top = slot->bitmap_top;
    return left >= -0x8000 && left + slot->bitmap.width <= 0x7FFF && top <= 0x7FFF &&
           top - static_cast<int64_t>(slot->bitmap.rows) >= -0x8000;
}

// Copies the slot's bitmap into the arena as 8-bit coverage, top row first,
// rows *stride bytes apart: a bitmap whose bytes are its coverage is taken whole.
const uint8_t* keepCoverage(CoverageArena& arena, const FT_Bitmap& bitmap, int64_t* stride) {
    const size_t width = bitmap.width, rows = bitmap.rows;
    if (glyphBytesAreCoverage(bitmap)) {
        const size_t pitch = static_cast<size_t>(bitmap.pitch);
        uint8_t* const kept = arena.append(pitch * rows);
        if (kept != nullptr) std::memcpy(kept, bitmap.buffer, pitch * rows);
        *stride = static_cast<int64_t>(pitch);
        return kept;
    }
    uint8_t* const kept = arena.append(width * rows);
    *stride = static_cast<int64_t>(width);
    if (kept == nullptr) return nullptr;  // no columns or no rows: nothing to keep
    copyGlyphCoverage(bitmap, kept, width);
    return kept;
}

// Renders the outline in the slot straight into the arena, as FreeType's
// smooth renderer does in the normal mode (FT_Render_Glyph): the bitmap box
// FT_Load_Char preset, the outline shifted so that the box's bottom-left
// corner is the origin, drawn with anti-aliasing into zeroed rows of the
// box's width. No copy of a bitmap of FreeType's own, no allocation for it.
// Outlines marked as overlapping are drawn by that renderer with extra
// samples, so these are left to FT_Render_Glyph (false, nothing changed), as
// is any outline FreeType does not render this way. The slot's outline is
// left shifted.
bool renderIntoArena(FT_GlyphSlot slot, CoverageArena& arena, Layout& m) {
    if ((slot->outline.flags & FT_OUTLINE_OVERLAP) != 0) return false;
    const uint32_t width = slot->bitmap.width, rows = slot->bitmap.rows;
    m.stride = width;
    m.coverage = nullptr;
    if (width == 0 || rows == 0) return true;
    uint8_t* const coverage = arena.append(static_cast<size_t>(width) * rows);
    std::memset(coverage, 0, static_cast<size_t>(width) * rows);
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.width = width;
    target.rows = rows;
    target.pitch = static_cast<int>(width);
    target.buffer = coverage;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    target.num_grays = 256;
    const FT_Pos dx = -64 * static_cast<FT_Pos>(slot->bitmap_left);
    const FT_Pos dy = 64 * (static_cast<FT_Pos>(rows) - slot->bitmap_top);
    FT_Outline_Translate(&slot->outline, dx, dy);
    FT_Raster_Params params{};
    params.target = &target;
    params.source = &slot->outline;
    params.flags = FT_RASTER_FLAG_AA;
    if (FT_Outline_Render(slot->library, &slot->outline, &params) != 0) {
        FT_Outline_Translate(&slot->outline, -dx, -dy);
        return false;
    }
    m.coverage = coverage;
    return true;
}

// Cell layout of one loaded glyph from the slot: what it adds to the sheet
// width, with offsetY still the raw bitmap top.
void measureSlot(const FT_GlyphSlot slot, int32_t style, int64_t space, Layout& m) {
    m.loaded = true;
    m.advance = static_cast<int64_t>(slot->advance.x) >> 6;
    m.width = slot->bitmap.width;
    m.height = slot->bitmap.rows;
    m.offsetX = slot->bitmap_left;
    m.offsetY = slot->bitmap_top;
    if (style == LibraryOptimized) {
        if (m.width > 0) m.advance = m.width;
        m.advance += space;
        m.offsetX = static_cast<int64_t>(std::nearbyint(static_cast<double>(space) / 2.0));
    }
}

int64_t cellWidth(const Layout& m, int32_t style) {
    if (style == LibraryOptimized || style == FreetypeOriginal) return m.advance;
    if (style == Condensed) return m.width;
    return 0;
}

// The sheet's size as far as the codes measured so far fix it: the width
// their cells add up to and the height from the highest top to the lowest
// bottom. Every code of the range counts for the height, a code that does
// not load as a glyph of no rows on the baseline.
struct RunningSize {
    int64_t width = 0, baseline = 0;
    int64_t below = std::numeric_limits<int64_t>::min();  // largest height - top so far
    void add(int64_t cell, int64_t height, int64_t top) {
        width += cell;
        baseline = std::max(baseline, top);
        below = std::max(below, height - top);
    }
    int64_t height() const { return below == std::numeric_limits<int64_t>::min() ? 0 : baseline + below; }
};

// The sheet of a measured font: its buffer (the previous sheet's when that
// fits), then every pixel from the kept coverage.
void drawSheet(BitmapFont& font, std::unique_ptr<Image, void (*)(Image*)>& previous, const Layout* layout,
               int32_t first, int32_t last, int32_t style) {
    const int32_t w = font.sheetWidth, h = font.sheetHeight;
    const int64_t need = static_cast<int64_t>(w) * h * 4;
    if (previous && previous->capacity >= need && previous->capacity - need <= std::max(need, kKeptSlackBytes) &&
        reshapeImage(previous.get(), w, h)) {
        font.sheet = previous.release();  // every pixel is written below
    } else {
        previous.reset();
        // Out of memory: no sheet; createSheet leaves the computed size alone.
        if (!createSheet(font, w, h, font.backgroundColour)) return;
    }
    int64_t size = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, size);

    // Background and pen are fixed for the whole sheet, so the blend depends
    // on the coverage alone; coverage 0 leaves the background.
    uint32_t colourOf[256];
    colourOf[0] = font.backgroundColour;
    for (uint32_t v = 1; v < 256; ++v) colourOf[v] = blendColour(font.backgroundColour, font.penColour, v);

    // Styles 1 and 2 put the ink at its bearing below the baseline; condensed
    // glyphs hang from the sheet's top row.
    std::vector<PlacedGlyph> placed;
    placed.reserve(static_cast<size_t>(last - first + 1));
    for (int32_t c = first; c <= last; ++c) {
        const Layout& m = layout[c];
        if (!m.kept || m.width == 0 || m.height == 0) continue;
        PlacedGlyph g;
        g.x = style == Condensed ? m.sheetX : m.sheetX + m.offsetX;
        g.y = style == Condensed ? 0 : m.offsetY;
        g.width = m.width;
        g.height = m.height;
        g.coverage = m.coverage;
        g.stride = m.stride;
        placed.push_back(g);
    }
    const bool large = static_cast<int64_t>(w) * h >= kLargeSheetPixels;
    drawGlyphSheet(font.sheetPixels, font.sheetPitch, w, h, placed, colourOf, large);
}

void dropSheet(BitmapFont& font) {
    destroyImage(font.sheet);
    font.sheet = nullptr;
    font.sheetPixels = nullptr;
    font.sheetPitch = 0;
    font.bytesPerPixel = 0;
}

bool render(FT_Face face, RenderSettings& settings, BitmapFont& font, const Progress* progress) {
    // The previous sheet is kept aside through the reset: a new sheet that
    // fits in its buffer takes it over, since a fresh buffer of many
    // megabytes costs as much again in page faults as filling it. Freed on
    // every other way out.
    std::unique_ptr<Image, void (*)(Image*)> previous(font.sheet, destroyImage);
    font.sheet = nullptr;
    resetFont(font);

    clampSettings(settings);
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
    const int64_t count = last - first + 1;
    const int64_t space = settings.space;
    const int32_t style = settings.style;
    Layout layout[256];

    // Measure, rendering each glyph once and keeping its coverage for the
    // sheet. The outline is loaded first and rendered only while the sheet
    // can still exist: once the codes so far make it larger than the limit,
    // the rest are measured from the bitmap size FreeType presets, which
    // costs no rendering, so an impossible size is refused at once.
    CoverageArena arena;
    bool rendering = true;
    RunningSize running;
    for (int32_t c = first; c <= last; ++c) {
        reportProgress(progress, std::min<int64_t>(c - first, count - 1), count);
        Layout& m = layout[c];
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0) {
            running.add(0, 0, 0);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
            if (!presetRenderable(slot)) {
                running.add(0, 0, 0);
                continue;
            }
            if (rendering) {
                measureSlot(slot, style, space, m);
                RunningSize trial = running;
                trial.add(cellWidth(m, style), m.height, m.offsetY);
                if (pastLimit(trial.width, trial.height())) rendering = false;
            }
            if (rendering && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                try {
                    m.kept = renderIntoArena(slot, arena, m);
                } catch (const std::bad_alloc&) {
                    rendering = false;  // no memory for the coverage: measure the rest, no sheet
                    arena.release();
                }
            }
            if (rendering && !m.kept && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
                m = Layout{};
                running.add(0, 0, 0);
                continue;
            }
        }
        if (slot->format == FT_GLYPH_FORMAT_BITMAP && !glyphBitmapReadable(slot->bitmap)) {
            m = Layout{};
            running.add(0, 0, 0);
            continue;
        }
        measureSlot(slot, style, space, m);
        m.sheetX = running.width;
        running.add(cellWidth(m, style), m.height, m.offsetY);
        if (rendering && pastLimit(running.width, running.height())) rendering = false;
        if (rendering && !m.kept && slot->format == FT_GLYPH_FORMAT_BITMAP) {
            try {
                m.coverage = keepCoverage(arena, slot->bitmap, &m.stride);
                m.kept = true;
            } catch (const std::bad_alloc&) {
                rendering = false;  // no memory for the coverage: measure the rest, no sheet
            }
        }
        if (!rendering) arena.release();
    }
    const bool allKept = rendering;

    // Align on the baseline; codes that did not load still count with their
    // zero height, so the sheet is at least baseline rows high.
    const int64_t baseline = running.baseline;
    int64_t sheetHeight = 0;
    for (int32_t c = first; c <= last; ++c) {
        Layout& m = layout[c];
        m.offsetY = baseline - m.offsetY;
        sheetHeight = std::max(sheetHeight, m.height + m.offsetY);
    }
    const int64_t sheetWidth = running.width;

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
    font.sheetWidth = fits32(sheetWidth) ? static_cast<int32_t>(sheetWidth) : -1;
    font.sheetHeight = fits32(sheetHeight) ? static_cast<int32_t>(sheetHeight) : -1;
    const bool possible = sheetWidth >= 1 && sheetHeight >= 1 && !pastLimit(sheetWidth, sheetHeight);
    if (possible && !allKept) {
        // Cells narrower than nothing (negative advances) shrank the sheet
        // back within the limit after the rendering had stopped: render
        // every glyph again, as it was measured.
        arena.release();
        for (int32_t c = first; c <= last; ++c) {
            Layout& m = layout[c];
            m.kept = false;  // what the first pass kept went with the arena
            m.coverage = nullptr;
            if (!m.loaded || !loadForSheet(face, c)) continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            if (bitmap.width != m.width || bitmap.rows != m.height) continue;
            m.coverage = keepCoverage(arena, bitmap, &m.stride);
            m.kept = true;
        }
    }
    if (possible) drawSheet(font, previous, layout, first, last, style);
    reportProgress(progress, count, count);
    return true;
}

}  // namespace

void clampSettings(RenderSettings& settings) {
    settings.firstChar = clampInt(settings.firstChar, 0, 255);
    settings.lastChar = clampInt(settings.lastChar, 0, 255);
    if (settings.firstChar > settings.lastChar) std::swap(settings.firstChar, settings.lastChar);
    settings.pointSize = std::max<int32_t>(settings.pointSize, 1);
    settings.space = std::max<int32_t>(settings.space, 0);
}

bool renderBitmapFont(FT_Face face, RenderSettings& settings, BitmapFont& font, const Progress* progress) {
    try {
        return render(face, settings, font, progress);
    } catch (const std::bad_alloc&) {
        dropSheet(font);  // out of memory: no sheet rather than a half-drawn one
        return true;
    }
}
