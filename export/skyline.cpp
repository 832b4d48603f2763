// The skyline as two arrays of segments: segment k starts at column xs[k]
// and its top is row ys[k]; it runs to the next segment's start. A last
// segment at column `width` bounds the list. Neighbouring segments of one
// height stay apart, as stb keeps them: each start is a place to try.
#include "export/skyline.h"

#include <algorithm>
#include <numeric>

namespace {

class Skyline {
public:
    Skyline(int32_t width, int32_t height) : width_(width), height_(height), xs_{0, width}, ys_{0, kTop} {}

    // The box's corner at the lowest place, the leftmost of equal ones;
    // false (the skyline unchanged) when it fits nowhere.
    bool insert(int32_t w, int32_t h, int32_t& x, int32_t& y) {
        if (w > width_ || h > height_) return false;
        int32_t bestY = kTop;
        size_t best = 0;
        for (size_t i = 0; xs_[i] + w <= width_; ++i) {
            // The box's bottom here is the highest top under it; it cannot
            // be below this segment's own.
            if (ys_[i] >= bestY) continue;
            const int32_t right = xs_[i] + w;
            int32_t top = ys_[i];
            for (size_t j = i + 1; xs_[j] < right && top < bestY; ++j) top = std::max(top, ys_[j]);
            if (top < bestY) {
                bestY = top;
                best = i;
            }
        }
        if (bestY > height_ - h) return false;
        x = xs_[best];
        y = bestY;
        // The segments the box covers whole go; the one it covers in part
        // starts at its right edge.
        const int32_t right = x + w;
        size_t last = best;
        while (last + 1 < xs_.size() && xs_[last + 1] <= right) ++last;
        if (last == best) {
            xs_.insert(xs_.begin() + static_cast<std::ptrdiff_t>(best), x);
            ys_.insert(ys_.begin() + static_cast<std::ptrdiff_t>(best), y + h);
        } else {
            ys_[best] = y + h;
            xs_.erase(xs_.begin() + static_cast<std::ptrdiff_t>(best + 1), xs_.begin() + static_cast<std::ptrdiff_t>(last));
            ys_.erase(ys_.begin() + static_cast<std::ptrdiff_t>(best + 1), ys_.begin() + static_cast<std::ptrdiff_t>(last));
        }
        if (xs_[best + 1] < right) xs_[best + 1] = right;
        return true;
    }

private:
    static constexpr int32_t kTop = 1 << 30;  // above any page
    int32_t width_, height_;
    std::vector<int32_t> xs_, ys_;
};

}  // namespace

void skylineBottomLeft(int32_t width, int32_t height, const std::vector<PackBox>& boxes, std::vector<PackSpot>& spots,
                       std::vector<bool>& placed) {
    const size_t n = boxes.size();
    spots.assign(n, PackSpot{});
    placed.assign(n, false);
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return boxes[a].height != boxes[b].height ? boxes[a].height > boxes[b].height : boxes[a].width > boxes[b].width;
    });
    Skyline skyline(width, height);
    for (uint32_t k : order) {
        const PackBox& b = boxes[k];
        if (b.width <= 0 || b.height <= 0) {
            placed[k] = true;
            continue;
        }
        int32_t x = 0, y = 0;
        if (skyline.insert(b.width, b.height, x, y)) {
            spots[k] = PackSpot{x, y, 0};
            placed[k] = true;
        }
    }
}
