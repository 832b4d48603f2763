// renderBitmapFont: measure every glyph, align on a common baseline, lay the
// cells out in the chosen style, draw the outlines and colour the sheet.
//
// Sections: loading and keeping a glyph's coverage (loadForSheet,
// keepCoverage, drawOutline, renderIntoArena, OutlineCopies); the cell
// layout (measureSlot, cellWidth, RunningSize); the sheet (prepareSheet,
// drawSheet, dropSheet); the render itself (CodesDone, render: measure,
// align, prepare the sheet, draw the outlines, colour); the public entry
// points.
#include "raster/rasteriser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include FT_BITMAP_H
#include FT_OUTLINE_H

#include "raster/glyph_coverage.h"
#include "raster/glyph_reader.h"
#include "platform/draw.h"
#include "platform/helper_threads.h"
#include "platform/page_memory.h"

// FT_Load_Char presets the size of the bitmap its renderer would make from
// FreeType 2.9.1 on; the measuring relies on it.
#if FREETYPE_MAJOR < 2 || (FREETYPE_MAJOR == 2 && (FREETYPE_MINOR < 9 || (FREETYPE_MINOR == 9 && FREETYPE_PATCH < 1)))
#error "FreeType 2.9.1 or later is needed"
#endif


namespace {

// Sheets of this many pixels and more are written around the caches.
constexpr int64_t kLargeSheetPixels = int64_t{1} << 20;

// The coverage arena keeps this many bytes from one render to the next.
constexpr size_t kKeptCoverageBytes = size_t{32} << 20;

// Helper threads that colour a large sheet beside the render.
constexpr int kSheetHelpers = 2;

// Waiting outlines of this many pixels in all and more are drawn by the
// render and this many helper threads together.
constexpr int64_t kSharedOutlinePixels = int64_t{1} << 20;
constexpr int kOutlineHelpers = 3;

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

// Draws an outline that is already shifted so that its bitmap box's
// bottom-left corner is the origin into coverage of width x rows, cleared
// first, with anti-aliasing, as FreeType's smooth renderer does in the
// normal mode. False when FreeType refuses the outline. Never throws.
bool fillCoverage(FT_Library library, FT_Outline* outline, uint32_t width, uint32_t rows, uint8_t* coverage) {
    std::memset(coverage, 0, static_cast<size_t>(width) * rows);
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.width = width;
    target.rows = rows;
    target.pitch = static_cast<int>(width);
    target.buffer = coverage;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    target.num_grays = 256;
    FT_Raster_Params params{};
    params.target = &target;
    params.source = outline;
    params.flags = FT_RASTER_FLAG_AA;
    return FT_Outline_Render(library, outline, &params) == 0;
}

// The same into coverage in the arena; null when FreeType refuses it.
const uint8_t* drawOutline(FT_Library library, FT_Outline* outline, uint32_t width, uint32_t rows,
                           CoverageArena& arena) {
    uint8_t* const coverage = arena.append(static_cast<size_t>(width) * rows);
    return fillCoverage(library, outline, width, rows, coverage) ? coverage : nullptr;
}

// The shift that puts the bitmap box FT_Load_Char preset for the slot's
// outline with its bottom-left corner on the origin.
FT_Vector boxShift(const FT_GlyphSlot slot) {
    return {-64 * static_cast<FT_Pos>(slot->bitmap_left),
            64 * (static_cast<FT_Pos>(slot->bitmap.rows) - slot->bitmap_top)};
}

// Renders the outline in the slot straight into the arena, as FreeType's
// smooth renderer does in the normal mode (FT_Render_Glyph): the bitmap box
// FT_Load_Char preset, drawn into rows of the box's width. No copy of a
// bitmap of FreeType's own, no allocation for it. Outlines marked as
// overlapping are drawn by that renderer with extra samples, so these are
// left to FT_Render_Glyph (false, nothing changed), as is any outline
// FreeType does not render this way. The slot's outline is left shifted.
bool renderIntoArena(FT_GlyphSlot slot, CoverageArena& arena, Layout& m) {
    if ((slot->outline.flags & FT_OUTLINE_OVERLAP) != 0) return false;
    const uint32_t width = slot->bitmap.width, rows = slot->bitmap.rows;
    m.stride = width;
    m.coverage = nullptr;
    if (width == 0 || rows == 0) return true;
    const FT_Vector shift = boxShift(slot);
    FT_Outline_Translate(&slot->outline, shift.x, shift.y);
    m.coverage = drawOutline(slot->library, &slot->outline, width, rows, arena);
    if (m.coverage == nullptr) FT_Outline_Translate(&slot->outline, -shift.x, -shift.y);
    return m.coverage != nullptr;
}

// Copies of the outlines whose drawing waits until every glyph is measured,
// so that a sheet that needs fresh memory can be asked for first and its
// pages faulted in while the outlines are drawn. Each copy is already
// shifted onto its bitmap box.
class OutlineCopies {
public:
    using Tag = std::remove_pointer_t<decltype(FT_Outline::tags)>;
    using Contour = std::remove_pointer_t<decltype(FT_Outline::contours)>;
    struct Copy {
        int32_t code;
        uint32_t width, rows;
        size_t point, contour;  // where its points and contour ends start
        FT_Outline outline;     // counts and flags; its arrays are set by outline()
    };

    // Keeps the slot's outline for code, to be drawn into its preset box of
    // width x rows (both at least 1). Throws std::bad_alloc.
    void keep(int32_t code, const FT_GlyphSlot slot) {
        const FT_Outline& o = slot->outline;
        Copy copy{code, slot->bitmap.width, slot->bitmap.rows, points_.size(), contours_.size(), o};
        const size_t nPoints = o.n_points > 0 ? static_cast<size_t>(o.n_points) : 0;
        const size_t nContours = o.n_contours > 0 ? static_cast<size_t>(o.n_contours) : 0;
        points_.insert(points_.end(), o.points, o.points + nPoints);
        tags_.insert(tags_.end(), o.tags, o.tags + nPoints);
        contours_.insert(contours_.end(), o.contours, o.contours + nContours);
        copies_.push_back(copy);
        FT_Outline placed = outline(copies_.back());
        const FT_Vector shift = boxShift(slot);
        FT_Outline_Translate(&placed, shift.x, shift.y);
    }
    const std::vector<Copy>& copies() const { return copies_; }
    // The copy's outline over the kept arrays, valid until the next keep.
    FT_Outline outline(const Copy& copy) {
        FT_Outline o = copy.outline;
        o.points = points_.data() + copy.point;
        o.tags = tags_.data() + copy.point;
        o.contours = contours_.data() + copy.contour;
        return o;
    }
    void clear() {
        copies_.clear();
        points_.clear();
        tags_.clear();
        contours_.clear();
    }

private:
    std::vector<Copy> copies_;
    std::vector<FT_Vector> points_;
    std::vector<Tag> tags_;
    std::vector<Contour> contours_;
};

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

// The buffer of a measured font's sheet: the previous sheet's when that
// fits, else a new one, its pixels not set (drawSheet writes every one).
// False when memory runs out: no sheet, and the computed size is left alone.
// *fresh says whether the buffer is new.
bool prepareSheet(BitmapFont& font, std::unique_ptr<Image, void (*)(Image*)>& previous, bool* fresh) {
    const int32_t w = font.sheetWidth, h = font.sheetHeight;
    const int64_t need = static_cast<int64_t>(w) * h * 4;
    *fresh = false;
    if (previous && previous->capacity >= need && previous->capacity - need <= std::max(need, kKeptSlackBytes) &&
        reshapeImage(previous.get(), w, h)) {
        font.sheet = previous.release();
    } else {
        previous.reset();
        font.sheet = createUnfilledImage(w, h);
        if (font.sheet == nullptr) return false;
        *fresh = true;
    }
    int64_t size = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, size);
    return true;
}

bool isLargeSheet(const BitmapFont& font) {
    return static_cast<int64_t>(font.sheetWidth) * font.sheetHeight >= kLargeSheetPixels;
}

// Every pixel of the prepared sheet from the kept coverage.
void drawSheet(BitmapFont& font, const Layout* layout, int32_t first, int32_t last, int32_t style) {
    const int32_t w = font.sheetWidth, h = font.sheetHeight;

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
    drawGlyphSheet(font.sheetPixels, font.sheetPitch, w, h, placed, colourOf, isLargeSheet(font), kSheetHelpers);
}

void dropSheet(BitmapFont& font) {
    destroyImage(font.sheet);
    font.sheet = nullptr;
    font.sheetPixels = nullptr;
    font.sheetPitch = 0;
    font.bytesPerPixel = 0;
}

// Tells progress how many codes of a range are done, each count once and
// never the whole until the sheet is drawn.
struct CodesDone {
    const Progress* progress;
    int64_t count;
    int64_t heard = -1;
    void report(int64_t done) {
        done = std::min(done, count - 1);
        if (done <= heard) return;
        heard = done;
        reportProgress(progress, done, count);
    }
};

// Draws every waiting outline into coverage of its own in the arena (layout's
// coverage), telling codesDone of each from done on. When they are many
// pixels in all, the render's thread and helper threads draw them together:
// the coverage is laid out in the arena first, in order, then each thread
// takes the next outline not yet taken. Only FreeType's rasteriser is called
// there, on copies of the outlines, which keeps no state of its own between
// calls, so the coverage is that of a single thread. False when FreeType
// refuses an outline. Throws std::bad_alloc.
bool drawWaiting(FT_Library library, OutlineCopies& waiting, Layout* layout, CoverageArena& arena,
                 CodesDone& codesDone, int64_t done) {
    const std::vector<OutlineCopies::Copy>& copies = waiting.copies();
    int64_t pixels = 0;
    for (const OutlineCopies::Copy& copy : copies) pixels += static_cast<int64_t>(copy.width) * copy.rows;
    if (pixels < kSharedOutlinePixels) {
        for (const OutlineCopies::Copy& copy : copies) {
            FT_Outline outline = waiting.outline(copy);
            Layout& m = layout[copy.code];
            m.coverage = drawOutline(library, &outline, copy.width, copy.rows, arena);
            if (m.coverage == nullptr) return false;
            codesDone.report(++done);
        }
        return true;
    }

    struct Target {
        FT_Outline outline;
        uint8_t* coverage;
        uint32_t width, rows;
    };
    std::vector<Target> targets;
    targets.reserve(copies.size());
    for (const OutlineCopies::Copy& copy : copies) {
        uint8_t* const coverage = arena.append(static_cast<size_t>(copy.width) * copy.rows);
        targets.push_back({waiting.outline(copy), coverage, copy.width, copy.rows});
    }
    std::atomic<size_t> next{0}, drawn{0};
    std::atomic<bool> refused{false};
    // Draws the next outline not yet taken; false once none is left.
    auto drawNext = [&] {
        const size_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= targets.size()) return false;
        Target& t = targets[k];
        if (!fillCoverage(library, &t.outline, t.width, t.rows, t.coverage)) refused.store(true, std::memory_order_relaxed);
        drawn.fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    HelperJob job;
    job.start([&drawNext] { while (drawNext()) {} }, kOutlineHelpers);
    while (drawNext()) codesDone.report(done + static_cast<int64_t>(drawn.load(std::memory_order_relaxed)));
    job.wait();
    if (refused.load(std::memory_order_relaxed)) return false;
    for (size_t k = 0; k < copies.size(); ++k) layout[copies[k].code].coverage = targets[k].coverage;
    codesDone.report(done + static_cast<int64_t>(copies.size()));
    return true;
}

// How a render ended: the size refused, done, or to be made again without
// waiting outlines because FreeType refused to draw one of them (such a
// glyph is left out, which moves every cell after it).
enum class Rendered { Refused, Done, Again };

Rendered render(FT_Face face, RenderSettings& settings, BitmapFont& font, const Progress* progress,
                bool waitingOutlines) {
    // The previous sheet is kept aside through the reset: a new sheet that
    // fits in its buffer takes it over, since a fresh buffer of many
    // megabytes costs as much again in page faults as writing it. Freed on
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
    if (FT_Set_Char_Size(face, 0, height, dpi, dpi) != 0) return Rendered::Refused;

    const int32_t first = settings.firstChar, last = settings.lastChar;
    const int64_t count = last - first + 1;
    const int64_t space = settings.space;
    const int32_t style = settings.style;
    Layout layout[256];

    // Measure, keeping each glyph's coverage for the sheet. The outline is
    // loaded first and kept only while the sheet can still exist: once the
    // codes so far make it larger than the limit, the rest are measured from
    // the bitmap size FreeType presets, which costs no rendering, so an
    // impossible size is refused at once. Plain outlines are copied and
    // drawn once the sheet's size is known (waitingOutlines), the others
    // rendered at once. Progress counts the codes done, a waiting outline
    // once it is drawn.
    // One arena per thread, kept between renders: coverage blocks of a few
    // megabytes given back after every render would be faulted in afresh by
    // the next one.
    thread_local CoverageArena renderArena;
    CoverageArena& arena = renderArena;
    struct Recycle {
        CoverageArena& arena;
        ~Recycle() { arena.recycle(kKeptCoverageBytes); }
    } recycle{arena};
    OutlineCopies waiting;
    bool rendering = true;
    RunningSize running;
    CodesDone codesDone{progress, count};
    for (int32_t c = first; c <= last; ++c) {
        codesDone.report(c - first - static_cast<int64_t>(waiting.copies().size()));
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
                    if (waitingOutlines && (slot->outline.flags & FT_OUTLINE_OVERLAP) == 0 &&
                        slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
                        waiting.keep(c, slot);
                        m.kept = true;  // its coverage comes once the sheet is prepared
                        m.stride = slot->bitmap.width;
                    } else {
                        m.kept = renderIntoArena(slot, arena, m);
                    }
                } catch (const std::bad_alloc&) {
                    rendering = false;  // no memory for the coverage: measure the rest, no sheet
                    m.kept = false;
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
        if (!rendering) {
            arena.release();
            waiting.clear();
        }
    }
    bool allKept = rendering;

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
    bool fresh = false;
    if (!possible || !prepareSheet(font, previous, &fresh)) {
        reportProgress(progress, count, count);
        return Rendered::Done;
    }

    // A new buffer of many megabytes costs the kernel's clearing of every
    // page on first touch: that is done on helper threads while the waiting
    // outlines are drawn, from the buffer's end towards the start, where the
    // drawing below begins.
    PagePopulator populator;
    if (fresh && isLargeSheet(font))
        populator.start(font.sheetPixels, static_cast<size_t>(font.sheetPitch) * font.sheetHeight);
    if (allKept) {
        const FT_Library library = face->glyph->library;
        const int64_t done = count - static_cast<int64_t>(waiting.copies().size());
        try {
            if (!drawWaiting(library, waiting, layout, arena, codesDone, done)) return Rendered::Again;
        } catch (const std::bad_alloc&) {
            allKept = false;  // no memory for the coverage: render every glyph again below
        }
    }
    waiting.clear();
    if (!allKept) {
        // Cells narrower than nothing (negative advances) shrank the sheet
        // back within the limit after the rendering had stopped, or the
        // coverage found no memory: render every glyph again, as it was
        // measured.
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
    drawSheet(font, layout, first, last, style);
    populator.finish();
    reportProgress(progress, count, count);
    return Rendered::Done;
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
        Rendered rendered = render(face, settings, font, progress, true);
        if (rendered == Rendered::Again) {
            // Heard so far: every code but the last. The render made again
            // is not heard until it is done, so the count never goes back.
            rendered = render(face, settings, font, nullptr, false);
            const int64_t count = settings.lastChar - settings.firstChar + 1;
            reportProgress(progress, count, count);
        }
        return rendered != Rendered::Refused;
    } catch (const std::bad_alloc&) {
        dropSheet(font);  // out of memory: no sheet rather than a half-drawn one
        return true;
    }
}
