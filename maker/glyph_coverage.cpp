#include "maker/glyph_coverage.h"

#include <algorithm>
#include <cstring>

#include "maker/sheet_colours.h"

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

// Pixels per 64-byte line: the unit the row is coloured or filled in.
constexpr int64_t kLinePixels = 16;

}  // namespace

// The sheet is written row after row from left to right, so that a sheet far
// larger than the caches is streamed out once. Each row's coverage is put
// together in a row buffer from the glyphs that cross it; the lines of the
// row that a glyph reaches are coloured from it and the lines between are
// filled with the background.
void drawGlyphSheet(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                    const std::vector<PlacedGlyph>& glyphs, const uint32_t* colourOf, bool aroundCaches) {
    std::vector<Box> boxes;  // in drawing order
    boxes.reserve(glyphs.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const PlacedGlyph& g = glyphs[k];
        const Box b{std::max<int64_t>(g.x, 0), std::min(g.x + g.width, width), std::max<int64_t>(g.y, 0),
                    std::min(g.y + g.height, height), k, false};
        if (b.left < b.right && b.top < b.bottom) boxes.push_back(b);
    }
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
        // Later glyphs' ink replaces earlier ink; their blank pixels leave it.
        for (const Box& b : boxes) {
            if (y < b.top || y >= b.bottom) continue;
            const PlacedGlyph& g = glyphs[b.order];
            const uint8_t* src = g.coverage + (y - g.y) * g.width + (b.left - g.x);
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
            fillColourRun(row + done, runLeft - done, colourOf[0], aroundCaches);
            colourRow(row + runLeft, coverage.data() + runLeft, runRight - runLeft, colourOf, aroundCaches);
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
        fillColourRun(row + done, width - done, colourOf[0], aroundCaches);
    }
    if (aroundCaches) endStreaming();
}
