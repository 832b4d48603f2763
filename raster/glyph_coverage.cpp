#include "raster/glyph_coverage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/helper_threads.h"
#include "raster/sheet_colours.h"

namespace {
constexpr size_t kMaxBlock = size_t{16} << 20;
}

uint8_t* CoverageArena::append(size_t count) {
    if (count == 0) return nullptr;
    if (count > left_) {
        const size_t size = std::max(count, nextBlock_);
        blocks_.emplace_back(new uint8_t[size]);
        held_ += size;
        nextBlock_ = std::min(nextBlock_ * 2, kMaxBlock);
        left_ = size;
    }
    // The last block's bytes are handed out from its end backwards.
    left_ -= count;
    return blocks_.back().get() + left_;
}

void CoverageArena::release() {
    blocks_.clear();
    held_ = 0;
    left_ = 0;
}

void CoverageArena::recycle(size_t keepAtMost) {
    const size_t held = held_;
    if (blocks_.size() == 1 && held <= keepAtMost) {
        left_ = held;
        return;
    }
    release();
    if (held == 0 || held > keepAtMost) return;
    uint8_t* const block = new (std::nothrow) uint8_t[held];
    if (block == nullptr) return;
    blocks_.emplace_back(block);  // no growth: release kept the vector's room
    held_ = left_ = held;
}

namespace {

using Box = SheetBox;

// Pixels per 64-byte line.
constexpr int64_t kLinePixels = 16;

// A streamed sheet's band of coverage: at most this many bytes (but one row
// at least) and this many rows.
constexpr int64_t kBandBytes = int64_t{256} << 10;
constexpr int64_t kMaxBandRows = 16;

// The boxes of the glyphs that reach into the sheet, in drawing order.
std::vector<Box> clippedBoxes(const std::vector<PlacedGlyph>& glyphs, int64_t width, int64_t height) {
    std::vector<Box> boxes;
    boxes.reserve(glyphs.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const PlacedGlyph& g = glyphs[k];
        const Box b{std::max<int64_t>(g.x, 0), std::min(g.x + g.width, width), std::max<int64_t>(g.y, 0),
                    std::min(g.y + g.height, height), k, false};
        if (b.left < b.right && b.top < b.bottom) boxes.push_back(b);
    }
    return boxes;
}

// Sets overlaps on every box that shares pixels with another. Boxes are
// ordered by their left edges nearly always, so the scan stops early; byLeft
// holds them so ordered afterwards.
void markOverlaps(std::vector<Box>& boxes, std::vector<Box*>& byLeft) {
    byLeft.clear();
    for (Box& b : boxes) byLeft.push_back(&b);
    std::stable_sort(byLeft.begin(), byLeft.end(), [](const Box* a, const Box* b) { return a->left < b->left; });
    for (size_t i = 0; i < byLeft.size(); ++i) {
        for (size_t j = i + 1; j < byLeft.size() && byLeft[j]->left < byLeft[i]->right; ++j) {
            Box& a = *byLeft[i];
            Box& b = *byLeft[j];
            if (a.top < b.bottom && b.top < a.bottom) a.overlaps = b.overlaps = true;
        }
    }
}

// Columns [from, to) of row y of box b's coverage into dest (the sheet's
// column 0): copied whole when no other box shares its pixels, otherwise
// only its ink.
void copyCoverageSpan(const Box& b, const PlacedGlyph& g, int64_t y, int64_t from, int64_t to, uint8_t* dest) {
    const uint8_t* src = g.coverage + (y - g.y) * g.stride + (from - g.x);
    dest += from;
    const int64_t n = to - from;
    if (!b.overlaps) {
        std::memcpy(dest, src, static_cast<size_t>(n));
    } else {
        for (int64_t x = 0; x < n; ++x)
            if (src[x] != 0) dest[x] = src[x];
    }
}

void copyCoverageRow(const Box& b, const PlacedGlyph& g, int64_t y, uint8_t* dest) {
    copyCoverageSpan(b, g, y, b.left, b.right, dest);
}

// A sheet held in the caches, from a row of combined coverage; boxes in
// drawing order.
void drawByLines(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                 const std::vector<PlacedGlyph>& glyphs, std::vector<Box> boxes, const SheetPalette& palette) {
    const uint32_t* colourOf = palette.colourOf;
    std::vector<Box*> byLeft;
    markOverlaps(boxes, byLeft);

    std::vector<uint8_t> coverage(static_cast<size_t>(width), 0);  // blank between rows
    for (int64_t y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        for (const Box& b : boxes)
            if (b.top <= y && y < b.bottom) copyCoverageRow(b, glyphs[b.order], y, coverage.data());
        // Runs of whole lines that hold ink, by left edge; the row's first
        // line starts wherever the row does.
        const int64_t lead = static_cast<int64_t>((reinterpret_cast<uintptr_t>(row) & 63) / 4);
        auto lineStart = [&](int64_t x) { return std::max<int64_t>(0, (x + lead) / kLinePixels * kLinePixels - lead); };
        auto lineEnd = [&](int64_t x) {
            return std::min(width, (x + lead + kLinePixels - 1) / kLinePixels * kLinePixels - lead);
        };
        int64_t done = 0;
        int64_t runLeft = -1, runRight = -1;
        auto flush = [&] {
            if (runLeft < 0) return;
            fillColourRun(row + done, runLeft - done, colourOf[0], false);
            colourRow(row + runLeft, coverage.data() + runLeft, runRight - runLeft, palette, false);
            std::memset(coverage.data() + runLeft, 0, static_cast<size_t>(runRight - runLeft));
            done = runRight;
        };
        for (const Box* b : byLeft) {
            if (y < b->top || y >= b->bottom) continue;
            const int64_t l = lineStart(b->left), r = lineEnd(b->right);
            if (runLeft >= 0 && l <= runRight) {
                runRight = std::max(runRight, r);
            } else {
                flush();
                runLeft = l;
                runRight = r;
            }
        }
        flush();
        fillColourRun(row + done, width - done, colourOf[0], false);
    }
}

}  // namespace

// The sheet is written row after row from left to right, so that a sheet far
// larger than the caches is streamed out once. A row is written one of two
// ways:
// - In a sheet held in the caches, its coverage is first put together in a
//   row buffer from the glyphs that cross it; the 64-byte lines that a glyph
//   reaches are coloured from it in one call per run of such lines and the
//   lines between are filled with the background. Small glyphs need one
//   call per run of glyphs rather than per glyph.
// - A streamed sheet is put together a band of rows at a time (SheetBands),
//   the bands shared out between the caller and the helpers: each glyph's
//   rows in the band, a few kilobytes that lie together, are copied into a
//   band of coverage that stays in the caches, and every row of the band is
//   coloured whole from it. Read row by row instead, the coverage of a row
//   lies in as many places as glyphs cross it, more than the processor
//   fetches ahead, and the sheet would wait on those reads. Bands of rows,
//   not stripes of columns: each thread then writes the sheet's memory
//   from one end of a band to the other.
// Either way, where boxes overlap a later glyph's ink replaces earlier ink
// and its blank pixels leave it.
void drawGlyphSheet(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                    const std::vector<PlacedGlyph>& glyphs, const uint32_t* colourOf, bool aroundCaches,
                    int helpers) {
    if (!aroundCaches)
        return drawByLines(pixels, pitch, width, height, glyphs, clippedBoxes(glyphs, width, height),
                           SheetPalette(colourOf));
    SheetBands bands(pixels, pitch, width, height, glyphs, colourOf);
    HelperJob job;
    job.start([&bands] { bands.work(); }, helpers);
    bands.work();
    job.wait();
    if (!bands.complete()) throw std::bad_alloc();  // no work space for the bands left
}

SheetBands::SheetBands(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                       const std::vector<PlacedGlyph>& glyphs, const uint32_t* colourOf)
    : pixels_(pixels), pitch_(pitch), width_(width), height_(height), glyphs_(glyphs), palette_(colourOf),
      boxes_(clippedBoxes(glyphs, width, height)) {
    std::vector<Box*> byLeft;
    markOverlaps(boxes_, byLeft);
    bandRows_ = std::clamp<int64_t>(kBandBytes / std::max<int64_t>(width_, 1), 1, kMaxBandRows);
    bands_ = height_ > 0 ? static_cast<size_t>((height_ + bandRows_ - 1) / bandRows_) : 0;
}

void SheetBands::work() {
    const size_t spaceBytes = static_cast<size_t>(std::min(bandRows_, height_) * width_);
    std::unique_ptr<uint8_t[]> space(new (std::nothrow) uint8_t[spaceBytes]);
    if (space == nullptr) return;
    std::memset(space.get(), 0, spaceBytes);
    for (size_t band; (band = nextBand_.fetch_add(1, std::memory_order_relaxed)) < bands_;) {
        colourBand(band, space.get());
        coloured_.fetch_add(1, std::memory_order_relaxed);
    }
    endStreaming();
}

bool SheetBands::complete() const { return coloured_.load(std::memory_order_relaxed) == bands_; }

// Each glyph's rows in the band, a few kilobytes that lie together, are
// copied into the band's coverage (space: blank on entry and on return),
// and every row of the band is coloured whole from it.
void SheetBands::colourBand(size_t band, uint8_t* space) {
    const int64_t top = static_cast<int64_t>(band) * bandRows_, bottom = std::min(height_, top + bandRows_);
    auto spaceRow = [&](int64_t y) { return space + (y - top) * width_; };
    for (const Box& b : boxes_) {
        const int64_t from = std::max(b.top, top), to = std::min(b.bottom, bottom);
        for (int64_t y = from; y < to; ++y) copyCoverageRow(b, glyphs_[b.order], y, spaceRow(y));
    }
    for (int64_t y = top; y < bottom; ++y)
        colourRow(reinterpret_cast<uint32_t*>(pixels_ + y * pitch_), spaceRow(y), width_, palette_, true);
    std::memset(space, 0, static_cast<size_t>((bottom - top) * width_));
}
