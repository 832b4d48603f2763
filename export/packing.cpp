// Skyline packing (stb_rect_pack, bottom-left, boxes sorted by height) and
// the choice of page size and count.
#include "export/packing.h"

#include <stb/stb_rect_pack.h>

#include <algorithm>

bool packPage(int32_t pageWidth, int32_t pageHeight, int32_t gapX, int32_t gapY,
              const std::vector<PackBox>& boxes, std::vector<PackSpot>& spots, std::vector<bool>& placed) {
    spots.assign(boxes.size(), PackSpot{});
    placed.assign(boxes.size(), true);
    // Each box grows by the gap on its right and bottom, and so does the
    // page: boxes then keep the gap between them and still reach the edges.
    std::vector<stbrp_rect> rects;
    std::vector<size_t> which;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].width <= 0 || boxes[i].height <= 0) continue;
        stbrp_rect r{};
        r.id = static_cast<int>(i);
        r.w = boxes[i].width + gapX;
        r.h = boxes[i].height + gapY;
        rects.push_back(r);
        which.push_back(i);
    }
    if (rects.empty()) return true;
    const int width = pageWidth + gapX, height = pageHeight + gapY;
    std::vector<stbrp_node> nodes(static_cast<size_t>(width));
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), width);
    stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
    bool all = true;
    for (size_t k = 0; k < rects.size(); ++k) {
        const size_t i = which[k];
        placed[i] = rects[k].was_packed != 0;
        all = all && placed[i];
        if (placed[i]) spots[i] = PackSpot{rects[k].x, rects[k].y, 0};
    }
    return all;
}

namespace {

bool fitsOne(const std::vector<PackBox>& boxes, int32_t w, int32_t h) {
    for (const PackBox& b : boxes) {
        if (b.width > 0 && b.height > 0 && (b.width > w || b.height > h)) return false;
    }
    return true;
}

// Fills pages of one size one after another with the boxes still left.
bool fillPages(const std::vector<PackBox>& boxes, const PageRule& rule, int32_t w, int32_t h,
               PageLayout& layout, size_t& tooLarge) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].width > 0 && boxes[i].height > 0 && (boxes[i].width > w || boxes[i].height > h)) {
            tooLarge = i;
            return false;
        }
    }
    layout.pageWidth = w;
    layout.pageHeight = h;
    layout.pages = 1;
    layout.spots.assign(boxes.size(), PackSpot{});
    std::vector<size_t> left;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].width > 0 && boxes[i].height > 0) left.push_back(i);
    }
    for (int32_t page = 0; !left.empty(); ++page) {
        std::vector<PackBox> subset;
        for (size_t i : left) subset.push_back(boxes[i]);
        std::vector<PackSpot> spots;
        std::vector<bool> placed;
        packPage(w, h, rule.gapX, rule.gapY, subset, spots, placed);
        std::vector<size_t> rest;
        for (size_t k = 0; k < left.size(); ++k) {
            if (placed[k]) layout.spots[left[k]] = PackSpot{spots[k].x, spots[k].y, page};
            else rest.push_back(left[k]);
        }
        if (rest.size() == left.size()) {  // nothing fitted an empty page
            tooLarge = rest[0];
            return false;
        }
        left.swap(rest);
        layout.pages = page + (left.empty() ? 1 : 2);
    }
    return true;
}

}  // namespace

bool layoutPages(const std::vector<PackBox>& boxes, const PageRule& rule, PageLayout& layout, size_t& tooLarge) {
    if (rule.width > 0 && rule.height > 0) return fillPages(boxes, rule, rule.width, rule.height, layout, tooLarge);

    // Boxes grown by the gap lie apart inside the page grown by it, so a
    // page whose grown area is below theirs cannot hold them.
    int64_t area = 0;
    for (const PackBox& b : boxes) {
        if (b.width > 0 && b.height > 0) area += int64_t{b.width + rule.gapX} * (b.height + rule.gapY);
    }
    // Candidates in growing area: 1x1, 2x1, 2x2, 4x2, ...
    for (int32_t h = 1; h <= rule.maxSide; h *= 2) {
        for (int32_t w : {h, h * 2}) {
            if (w > rule.maxSide || int64_t{w + rule.gapX} * (h + rule.gapY) < area || !fitsOne(boxes, w, h)) continue;
            std::vector<PackSpot> spots;
            std::vector<bool> placed;
            if (packPage(w, h, rule.gapX, rule.gapY, boxes, spots, placed)) {
                layout.pageWidth = w;
                layout.pageHeight = h;
                layout.pages = 1;
                layout.spots = spots;
                return true;
            }
        }
    }
    return fillPages(boxes, rule, rule.maxSide, rule.maxSide, layout, tooLarge);
}
