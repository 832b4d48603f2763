#include "export/glyph_coverage.h"

#include <algorithm>
#include <cstring>

#include "export/sheet_colours.h"

namespace {
constexpr size_t kMaxBlock = size_t{16} << 20;
}

uint8_t* CoverageArena::append(size_t count) {
    if (count == 0) return nullptr;
    if (count > left_) {
        const size_t size = std::max(count, nextBlock_);
        blocks_.emplace_back(new uint8_t[size]);
        nextBlock_ = std::min(nextBlock_ * 2, kMaxBlock);
        left_ = size;
    }
    // The last block's bytes are handed out from its end backwards.
    left_ -= count;
    return blocks_.back().get() + left_;
}

void CoverageArena::release() {
    blocks_.clear();
    left_ = 0;
}

namespace {

// A glyph's box clipped to the sheet.
struct Box {
    int64_t left, right, top, bottom;  // [left, right) x [top, bottom)
    size_t order;                       // index in the drawing order
    bool overlaps;                      // some other box shares pixels with it
};

// Pixels per 64-byte line.
constexpr int64_t kLinePixels = 16;

// A sheet held in the caches, from a row of combined coverage; boxes in
// drawing order.
void drawByLines(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                 const std::vector<PlacedGlyph>& glyphs, std::vector<Box> boxes, const uint32_t* colourOf) {
    // Boxes are ordered by their left edges nearly always, so the scan for
    // overlaps stops early.
    std::vector<Box*> byLeft;
    for (Box& b : boxes) byLeft.push_back(&b);
    std::stable_sort(byLeft.begin(), byLeft.end(), [](const Box* a, const Box* b) { return a->left < b->left; });
    for (size_t i = 0; i < byLeft.size(); ++i) {
        for (size_t j = i + 1; j < byLeft.size() && byLeft[j]->left < byLeft[i]->right; ++j) {
            Box& a = *byLeft[i];
            Box& b = *byLeft[j];
            if (a.top < b.bottom && b.top < a.bottom) a.overlaps = b.overlaps = true;
        }
    }

    std::vector<uint8_t> coverage(static_cast<size_t>(width), 0);  // blank between rows
    for (int64_t y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        for (const Box& b : boxes) {
            if (y < b.top || y >= b.bottom) continue;
            const PlacedGlyph& g = glyphs[b.order];
            const uint8_t* src = g.coverage + (y - g.y) * g.stride + (b.left - g.x);
            uint8_t* dest = coverage.data() + b.left;
            const int64_t n = b.right - b.left;
            if (!b.overlaps) {
                std::memcpy(dest, src, static_cast<size_t>(n));
            } else {
                for (int64_t x = 0; x < n; ++x)
                    if (src[x] != 0) dest[x] = src[x];
            }
        }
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
            colourRow(row + runLeft, coverage.data() + runLeft, runRight - runLeft, colourOf, false);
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
// - In a streamed sheet each glyph's row is coloured straight from its
//   coverage and the gaps between glyphs are filled: large glyphs are not
//   copied once more. Only where boxes overlap (bearings in the FreeType
//   layout) are their rows first combined in a small buffer.
// Either way, where boxes overlap a later glyph's ink replaces earlier ink
// and its blank pixels leave it.
void drawGlyphSheet(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                    const std::vector<PlacedGlyph>& glyphs, const uint32_t* colourOf, bool aroundCaches) {
    std::vector<Box> boxes;
    boxes.reserve(glyphs.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const PlacedGlyph& g = glyphs[k];
        const Box b{std::max<int64_t>(g.x, 0), std::min(g.x + g.width, width), std::max<int64_t>(g.y, 0),
                    std::min(g.y + g.height, height), k, false};
        if (b.left < b.right && b.top < b.bottom) boxes.push_back(b);
    }
    if (!aroundCaches) return drawByLines(pixels, pitch, width, height, glyphs, std::move(boxes), colourOf);
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });

    std::vector<uint8_t> combined;     // the coverage of overlapping boxes in one row
    std::vector<const Box*> crossing;  // the boxes that cross the row, by left edge
    std::vector<const Box*> group;
    // Which boxes cross a row changes only where one starts or ends; most
    // glyphs share those rows (baseline, x-height, cap height).
    std::vector<int64_t> changes;
    for (const Box& b : boxes) {
        changes.push_back(b.top);
        changes.push_back(b.bottom);
    }
    std::sort(changes.begin(), changes.end());
    size_t nextChange = 0;
    for (int64_t y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        if (nextChange < changes.size() && changes[nextChange] <= y) {
            while (nextChange < changes.size() && changes[nextChange] <= y) ++nextChange;
            crossing.clear();
            for (const Box& b : boxes)
                if (b.top <= y && y < b.bottom) crossing.push_back(&b);
        }
        auto source = [&](const Box* b) {
            const PlacedGlyph& g = glyphs[b->order];
            return g.coverage + (y - g.y) * g.stride + (b->left - g.x);
        };

        int64_t done = 0;  // columns of this row written
        for (size_t i = 0; i < crossing.size();) {
            // A group of boxes whose spans overlap one another.
            const int64_t left = crossing[i]->left;
            int64_t right = crossing[i]->right;
            size_t end = i + 1;
            for (; end < crossing.size() && crossing[end]->left < right; ++end)
                right = std::max(right, crossing[end]->right);

            fillColourRun(row + done, left - done, colourOf[0], aroundCaches);
            if (end == i + 1) {
                colourRow(row + left, source(crossing[i]), right - left, colourOf, aroundCaches);
            } else {
                group.assign(crossing.begin() + static_cast<std::ptrdiff_t>(i),
                             crossing.begin() + static_cast<std::ptrdiff_t>(end));
                std::sort(group.begin(), group.end(), [](const Box* a, const Box* b) { return a->order < b->order; });
                combined.assign(static_cast<size_t>(right - left), 0);
                for (const Box* b : group) {
                    const uint8_t* src = source(b);
                    uint8_t* dest = combined.data() + (b->left - left);
                    for (int64_t x = 0; x < b->right - b->left; ++x)
                        if (src[x] != 0) dest[x] = src[x];
                }
                colourRow(row + left, combined.data(), right - left, colourOf, aroundCaches);
            }
            done = right;
            i = end;
        }
        fillColourRun(row + done, width - done, colourOf[0], aroundCaches);
    }
    if (aroundCaches) endStreaming();
}
