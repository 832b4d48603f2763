#include "maker/glyph_coverage.h"

#include <algorithm>
#include <cstring>

#include "maker/sheet_colours.h"

size_t CoverageArena::append(size_t count) {
    if (count > capacity_ - size_) {
        size_t capacity = std::max<size_t>(capacity_ * 2, 64 * 1024);
        while (capacity - size_ < count) capacity *= 2;
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
        bytes_ = std::move(bigger);
        capacity_ = capacity;
    }
    const size_t offset = size_;
    size_ += count;
    return offset;
}

void CoverageArena::release() {
    bytes_.reset();
    size_ = capacity_ = 0;
}

namespace {

// A glyph's box clipped to the sheet.
struct Box {
    int64_t left, right, top, bottom;  // [left, right) x [top, bottom)
    size_t order;                       // index in the drawing order
};

}  // namespace

// The sheet is written row after row from left to right, so that a sheet far
// larger than the caches is streamed out once. In each row the glyphs that
// cross it are taken by their left edge: the gaps between them are filled
// with the background and each glyph's row is coloured straight from its
// coverage. Only where boxes overlap (bearings in the FreeType layout) are
// their rows first combined in a small buffer.
void drawGlyphSheet(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                    const std::vector<PlacedGlyph>& glyphs, const CoverageArena& arena, const uint32_t* colourOf,
                    bool aroundCaches) {
    std::vector<Box> boxes;
    boxes.reserve(glyphs.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const PlacedGlyph& g = glyphs[k];
        const Box b{std::max<int64_t>(g.x, 0), std::min(g.x + g.width, width), std::max<int64_t>(g.y, 0),
                    std::min(g.y + g.height, height), k};
        if (b.left < b.right && b.top < b.bottom) boxes.push_back(b);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });

    std::vector<uint8_t> combined;    // the coverage of overlapping boxes in one row
    std::vector<const Box*> crossing;  // the boxes that cross the row, by left edge
    std::vector<const Box*> group;
    for (int64_t y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        crossing.clear();
        for (const Box& b : boxes)
            if (b.top <= y && y < b.bottom) crossing.push_back(&b);

        int64_t done = 0;  // columns of this row written
        for (size_t i = 0; i < crossing.size();) {
            // A group of boxes whose spans overlap, one after the other.
            const int64_t left = crossing[i]->left;
            int64_t right = crossing[i]->right;
            size_t end = i + 1;
            while (end < crossing.size() && crossing[end]->left < right) right = std::max(right, crossing[end++]->right);

            fillColourRun(row + done, left - done, colourOf[0], aroundCaches);
            auto source = [&](const Box* b) {
                const PlacedGlyph& g = glyphs[b->order];
                return arena.at(g.coverage) + (y - g.y) * g.width + (b->left - g.x);
            };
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
