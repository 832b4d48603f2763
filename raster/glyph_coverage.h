// The 8-bit coverage of every glyph of one render, kept from the pass that
// measures the glyphs, and the glyph sheet coloured from it row by row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>
#include <vector>

#include "raster/sheet_colours.h"

// The coverage of all glyphs of a render in a few large blocks rather than
// one allocation per glyph; nothing moves once written.
class CoverageArena {
public:
    uint8_t* append(size_t count);
    // Room for count bytes, not cleared, valid until release; null for 0.
    // Throws std::bad_alloc.
    void release();
    // Frees every block.
    void recycle(size_t keepAtMost);
    // Makes room for the next appends and invalidates what was handed out.
    // The blocks of up to keepAtMost bytes in all stay, merged into one, so
    // that the next round of the same size neither allocates nor faults in
    // fresh pages; more is freed. Never throws.

private:
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    size_t held_ = 0;                // bytes in all blocks
    size_t nextBlock_ = 256 * 1024;  // bytes of the next block; doubles up to kMaxBlock
    size_t left_ = 0;                // free bytes at the end of the last block
};

// A glyph's coverage and where its top-left pixel lies in the sheet; any part
// outside the sheet is dropped. Rows are stride bytes apart, top row first.
struct PlacedGlyph {
    int64_t x = 0, y = 0;
    int64_t width = 0, height = 0;
    const uint8_t* coverage = nullptr;
    int64_t stride = 0;  // at least width
};

void drawGlyphSheet(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                    const std::vector<PlacedGlyph>& glyphs, const uint32_t* colourOf,
                    bool aroundCaches, int helpers = 0);
// Writes every pixel of the width x height sheet at pixels (rows pitch bytes
// apart): colourOf[v] for glyph coverage v, colourOf[0] where no glyph has
// ink. Glyphs are drawn in the given order; where their boxes overlap, a
// later glyph's ink replaces what lies beneath and its blank pixels leave it.
// aroundCaches as for colourRow; such a sheet is coloured by up to helpers
// helper threads beside the caller. Throws std::bad_alloc.

// A glyph's box clipped to the sheet.
struct SheetBox {
    int64_t left, right, top, bottom;  // [left, right) x [top, bottom)
    size_t order;                       // index in the drawing order
    bool overlaps;                      // some other box shares pixels with it
};

// A sheet far larger than the caches, coloured a band of rows at a time by as
// many threads as call work() at once; each band's rows are written from
// start to end with streaming stores. The glyphs (held by reference) and
// their coverage must stay until no work() is running.
class SheetBands {
public:
    SheetBands(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height, const std::vector<PlacedGlyph>& glyphs,
               const uint32_t* colourOf);
    // Throws std::bad_alloc.
    SheetBands(const SheetBands&) = delete;
    SheetBands& operator=(const SheetBands&) = delete;

    void work();
    // Colours bands until none is left to take. Never throws: without memory
    // for its work space it takes no band.
    bool complete() const;
    // Every band coloured; once no work() is running.

private:
    using Box = SheetBox;
    void colourBand(size_t band, uint8_t* space);

    uint8_t* pixels_;
    int64_t pitch_, width_, height_;
    const std::vector<PlacedGlyph>& glyphs_;
    SheetPalette palette_;
    std::vector<Box> boxes_;  // in drawing order
    int64_t bandRows_ = 1;
    size_t bands_ = 0;
    std::atomic<size_t> nextBand_{0}, coloured_{0};
};
