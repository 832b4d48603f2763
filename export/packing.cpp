// Packing: a few good methods, the best of them for each page, and the
// choice of page sizes.
//   Methods   skyline (bottom-left: skyline.h; best-fit: stb_rect_pack;
//             boxes by height) and MaxRects (best short side and best area fit,
//             boxes by height, area or perimeter)
//   A page    every method in turn until one holds the boxes, or the one
//             that places the largest area
//   Sizes     the candidate pages of a shape, the smallest that holds a set;
//             for several pages, the one size whose pages cover the least
#include "export/packing.h"

#include "export/skyline.h"

#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <climits>
#include <cmath>


namespace {

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The free space of a page as the maximal empty rectangles (which overlap).
class MaxRects {
public:
    MaxRects(int32_t width, int32_t height) : free_{Rect{0, 0, width, height}}, widest_(width), tallest_(height) {}

    // Places a w x h box into the free rectangle that fits it best (by the
    // leftover short side, or by the leftover area), ties to the topmost,
    // then leftmost. False when no free rectangle holds it.
    bool insert(int32_t w, int32_t h, bool byArea, int32_t& x, int32_t& y) {
        if (w > widest_ || h > tallest_) return false;
        size_t at = free_.size();
        int64_t best1 = INT64_MAX, best2 = INT64_MAX;
        for (size_t i = 0; i < free_.size(); ++i) {
            const Rect& f = free_[i];
            if (f.w < w || f.h < h) continue;
            const int64_t dw = f.w - w, dh = f.h - h;
            const int64_t s1 = byArea ? int64_t{f.w} * f.h - int64_t{w} * h : std::min(dw, dh);
            const int64_t s2 = byArea ? std::min(dw, dh) : std::max(dw, dh);
            if (at == free_.size() || s1 < best1 || (s1 == best1 && s2 < best2) ||
                (s1 == best1 && s2 == best2 && (f.y < free_[at].y || (f.y == free_[at].y && f.x < free_[at].x)))) {
                at = i;
                best1 = s1;
                best2 = s2;
            }
        }
        if (at == free_.size()) return false;
        x = free_[at].x;
        y = free_[at].y;
        occupy(Rect{x, y, w, h});
        return true;
    }

private:
    // Cuts r out of every free rectangle it overlaps. The pieces that lie
    // inside another free rectangle are dropped; the list held none inside
    // another before, so no old one can lie inside a piece.
    void occupy(const Rect& r) {
        pieces_.clear();
        for (size_t i = 0; i < free_.size();) {
            const Rect f = free_[i];
            if (r.x >= f.x + f.w || r.x + r.w <= f.x || r.y >= f.y + f.h || r.y + r.h <= f.y) {
                ++i;
                continue;
            }
            if (r.x > f.x) pieces_.push_back(Rect{f.x, f.y, r.x - f.x, f.h});
            if (r.x + r.w < f.x + f.w) pieces_.push_back(Rect{r.x + r.w, f.y, f.x + f.w - r.x - r.w, f.h});
            if (r.y > f.y) pieces_.push_back(Rect{f.x, f.y, f.w, r.y - f.y});
            if (r.y + r.h < f.y + f.h) pieces_.push_back(Rect{f.x, r.y + r.h, f.w, f.y + f.h - r.y - r.h});
            free_[i] = free_.back();
            free_.pop_back();
        }
        const size_t old = free_.size();
        for (size_t a = 0; a < pieces_.size(); ++a) {
            const Rect& p = pieces_[a];
            bool inside = false;
            for (size_t i = 0; i < old && !inside; ++i) inside = contains(free_[i], p);
            for (size_t b = 0; b < pieces_.size() && !inside; ++b) {
                if (b == a || !contains(pieces_[b], p)) continue;
                // Of equal pieces the first stays.
                inside = !contains(p, pieces_[b]) || b < a;
            }
            if (!inside) free_.push_back(p);
        }
        widest_ = tallest_ = 0;
        for (const Rect& f : free_) {
            widest_ = std::max(widest_, f.w);
            tallest_ = std::max(tallest_, f.h);
        }
    }

    std::vector<Rect> free_, pieces_;
    int32_t widest_, tallest_;  // no free rectangle is wider or taller
};

enum class Method : uint8_t { SkylineBottomLeft, SkylineBestFit, ShortSide, Area };
enum class Order : uint8_t { Height, Area, Perimeter };
struct Heuristic {
    Method method;
    Order order;
};
// Cheapest first: the skyline is tried before MaxRects when any method
// that holds every box will do.
constexpr Heuristic kHeuristics[] = {
    {Method::SkylineBottomLeft, Order::Height}, {Method::SkylineBestFit, Order::Height},
    {Method::ShortSide, Order::Height},         {Method::ShortSide, Order::Area},
    {Method::ShortSide, Order::Perimeter},      {Method::Area, Order::Height},
    {Method::Area, Order::Area},                {Method::Area, Order::Perimeter},
};

// The boxes to place (those with area), grown by the gap on their right
// and bottom; the page grows by the gap too, so that boxes keep the gap
// between them and still reach the page's edges.
struct Set {
    std::vector<PackBox> grown;  // one per id
    std::vector<size_t> ids;     // indices into the caller's boxes
    int64_t area = 0;            // of the grown boxes
    int32_t widest = 0, tallest = 0;
};

Set makeSet(const std::vector<PackBox>& boxes, const std::vector<size_t>& ids, int32_t gapX, int32_t gapY) {
    Set s;
    s.ids = ids;
    s.grown.reserve(ids.size());
    for (size_t i : ids) {
        const PackBox g{boxes[i].width + gapX, boxes[i].height + gapY};
        s.grown.push_back(g);
        s.area += int64_t{g.width} * g.height;
        s.widest = std::max(s.widest, g.width);
        s.tallest = std::max(s.tallest, g.height);
    }
    return s;
}

// Where one method put the set's boxes on one page.
struct Placement {
    std::vector<PackSpot> spots;  // per box of the set
    std::vector<bool> placed;
    int64_t area = 0;  // grown area placed
    size_t count = 0;
    int32_t bottom = 0;  // lowest grown edge
};

// Box order for MaxRects: largest key first, then taller, then wider, then
// the caller's order.
std::vector<uint32_t> sortedOrder(const Set& s, Order order) {
    std::vector<uint32_t> k(s.grown.size());
    for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint32_t>(i);
    auto key = [&](uint32_t i) -> int64_t {
        const PackBox& b = s.grown[i];
        switch (order) {
            case Order::Height: return b.height;
            case Order::Area: return int64_t{b.width} * b.height;
            case Order::Perimeter: return int64_t{b.width} + b.height;
        }
        return 0;
    };
    std::sort(k.begin(), k.end(), [&](uint32_t a, uint32_t b) {
        const int64_t ka = key(a), kb = key(b);
        if (ka != kb) return ka > kb;
        if (s.grown[a].height != s.grown[b].height) return s.grown[a].height > s.grown[b].height;
        if (s.grown[a].width != s.grown[b].width) return s.grown[a].width > s.grown[b].width;
        return a < b;
    });
    return k;
}

// Places what fits of the set on a page of (grown) width x height; with
// whole, stops at the first box that does not fit.
void place(const Heuristic& h, const Set& s, int32_t width, int32_t height, Placement& out, bool whole = false) {
    const size_t n = s.grown.size();
    out.spots.assign(n, PackSpot{});
    out.placed.assign(n, false);
    out.area = 0;
    out.count = 0;
    out.bottom = 0;
    auto mark = [&](size_t k, int32_t x, int32_t y) {
        out.spots[k] = PackSpot{x, y, 0};
        out.placed[k] = true;
        out.area += int64_t{s.grown[k].width} * s.grown[k].height;
        out.bottom = std::max(out.bottom, y + s.grown[k].height);
        ++out.count;
    };
    if (h.method == Method::SkylineBottomLeft) {
        std::vector<bool> placed;
        std::vector<PackSpot> spots;
        skylineBottomLeft(width, height, s.grown, spots, placed);
        for (size_t k = 0; k < n; ++k) {
            if (placed[k]) mark(k, spots[k].x, spots[k].y);
        }
        return;
    }
    if (h.method == Method::SkylineBestFit) {
        std::vector<stbrp_rect> rects(n);
        for (size_t k = 0; k < n; ++k) {
            rects[k].id = static_cast<int>(k);
            rects[k].w = s.grown[k].width;
            rects[k].h = s.grown[k].height;
        }
        std::vector<stbrp_node> nodes(static_cast<size_t>(width));
        stbrp_context context;
        stbrp_init_target(&context, width, height, nodes.data(), width);
        stbrp_setup_heuristic(&context, STBRP_HEURISTIC_Skyline_BF_sortHeight);
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(n));
        for (size_t k = 0; k < n; ++k) {
            if (rects[k].was_packed) mark(k, rects[k].x, rects[k].y);
        }
        return;
    }
    MaxRects free(width, height);
    for (uint32_t k : sortedOrder(s, h.order)) {
        int32_t x = 0, y = 0;
        if (free.insert(s.grown[k].width, s.grown[k].height, h.method == Method::Area, x, y)) mark(k, x, y);
        else if (whole) return;
    }
}

// Grown page sizes for a page of width x height.
int32_t grownSide(int32_t side, int32_t gap) { return side + gap; }

bool isSkyline(const Heuristic& h) {
    return h.method == Method::SkylineBottomLeft || h.method == Method::SkylineBestFit;
}

// Sets of this many boxes search their page sizes with the skyline alone:
// MaxRects costs several times as much on them and gains little, as their
// boxes are mostly alike.
constexpr size_t kLargeSet = 2000;

// Whether some method holds the whole set on a width x height page; out is
// the first method's placement that does.
bool holdsAll(const Set& s, int32_t width, int32_t height, int32_t gapX, int32_t gapY, Placement& out,
              bool skylineOnly = false) {
    if (s.widest > grownSide(width, gapX) || s.tallest > grownSide(height, gapY) ||
        s.area > int64_t{grownSide(width, gapX)} * grownSide(height, gapY))
        return false;
    for (const Heuristic& h : kHeuristics) {
        if (skylineOnly && !isSkyline(h)) continue;
        place(h, s, grownSide(width, gapX), grownSide(height, gapY), out, true);
        if (out.count == s.grown.size()) return true;
    }
    return false;
}

// The placement of the method that puts the largest area on the page. A
// method that leaves less than a fiftieth of the page empty is taken as it
// is: the others could gain little, and on a large set each costs as much
// as rendering a good part of it (large sets try the skyline alone).
void fillPage(const Set& s, int32_t width, int32_t height, int32_t gapX, int32_t gapY, Placement& best) {
    Placement p;
    best = Placement{};
    const int64_t page = int64_t{grownSide(width, gapX)} * grownSide(height, gapY);
    const bool large = s.grown.size() >= kLargeSet;
    bool first = true;
    for (const Heuristic& h : kHeuristics) {
        if (large && !isSkyline(h)) continue;
        place(h, s, grownSide(width, gapX), grownSide(height, gapY), p);
        if (first || p.area > best.area) best = p;
        first = false;
        if (p.count == s.grown.size() || best.area * 50 >= page * 49) break;
    }
}

bool isSquare(PageShape shape) { return shape == PageShape::SquarePot || shape == PageShape::Square; }
bool isPot(PageShape shape) { return shape == PageShape::Pot || shape == PageShape::SquarePot; }

int32_t potAtMost(int32_t v) {
    int32_t p = 1;
    while (p <= v / 2) p *= 2;
    return p;
}

// Sides of a tight page: multiples of 4 (a side below 4 only when the
// largest page is that small).
int32_t roundUp4(int64_t v) { return static_cast<int32_t>((v + 3) / 4 * 4); }

struct Size {
    int32_t w = 0, h = 0;
};

// The smallest page of the rule's shape that holds the whole set; false
// when none up to the largest does.
bool smallestHolding(const PageRule& rule, const Set& s, int32_t maxW, int32_t maxH, Size& size, Placement& out) {
    const int32_t gx = rule.gapX, gy = rule.gapY;
    const bool large = s.grown.size() >= kLargeSet;
    if (s.widest > maxW + gx || s.tallest > maxH + gy || s.area > int64_t{maxW + gx} * (maxH + gy)) return false;
    if (isPot(rule.shape)) {
        // Every candidate, smallest area first, then the squarer, then the
        // wider.
        std::vector<Size> sizes;
        for (int32_t w = 1; w <= maxW; w *= 2) {
            for (int32_t h = 1; h <= maxH; h *= 2) {
                if (rule.shape == PageShape::SquarePot && w != h) continue;
                if (w + gx < s.widest || h + gy < s.tallest || int64_t{w + gx} * (h + gy) < s.area) continue;
                sizes.push_back(Size{w, h});
            }
        }
        std::sort(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) {
            const int64_t aa = int64_t{a.w} * a.h, ab = int64_t{b.w} * b.h;
            if (aa != ab) return aa < ab;
            const int32_t ra = std::max(a.w, a.h) / std::min(a.w, a.h), rb = std::max(b.w, b.h) / std::min(b.w, b.h);
            if (ra != rb) return ra < rb;
            return a.w > b.w;
        });
        for (const Size& c : sizes) {
            if (holdsAll(s, c.w, c.h, gx, gy, out, large)) {
                size = c;
                return true;
            }
        }
        return false;
    }
    if (rule.shape == PageShape::Square) {
        // The smallest side by halving the range; a side that holds the set
        // is kept, so the answer always holds it.
        const int32_t top = std::min(maxW, maxH);
        Placement p;
        if (!holdsAll(s, top, top, gx, gy, p, large)) return false;
        int32_t good = top;
        out = p;
        const double root = std::sqrt(static_cast<double>(s.area));
        int32_t lo = std::max({roundUp4(static_cast<int64_t>(root) - std::max(gx, gy)),
                               roundUp4(s.widest - gx), roundUp4(s.tallest - gy), 4});
        while (lo < good) {
            const int32_t mid = (lo + good) / 2 / 4 * 4;
            if (mid < lo) break;
            if (holdsAll(s, mid, mid, gx, gy, p, large)) {
                good = mid;
                out = p;
            } else {
                lo = mid + 4;
            }
        }
        size = Size{good, good};
        // Halving guesses that a larger side always holds what a smaller
        // one does; one side less is checked as well.
        while (size.w - 4 >= 4 && holdsAll(s, size.w - 4, size.w - 4, gx, gy, p, large)) {
            size = Size{size.w - 4, size.w - 4};
            out = p;
        }
        return true;
    }
    // Tight: for a range of widths, a method packs the set into a page of
    // that width and the largest height; the height it uses, rounded up to
    // a multiple of 4, makes the candidate. The smallest area wins. The
    // skyline tries every width; MaxRects, several times slower, only the
    // widths where the skyline came closest.
    const double root = std::sqrt(static_cast<double>(s.area));
    const int32_t minW = std::max(roundUp4(s.widest - gx), std::min(maxW, roundUp4(static_cast<int64_t>(root / 2))));
    const int32_t maxTry = std::min(maxW, std::max(minW, roundUp4(static_cast<int64_t>(root * 2))));
    const size_t widths = std::clamp<size_t>(20000 / std::max<size_t>(1, s.grown.size()), 4, 32);
    std::vector<int32_t> tries;
    for (size_t k = 0; k < widths; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(widths - 1);
        const int32_t w = std::min(maxTry, roundUp4(static_cast<int64_t>(minW * std::pow(double(maxTry) / minW, t))));
        if (tries.empty() || tries.back() != w) tries.push_back(w);
    }
    if (tries.back() != maxW && s.area > int64_t{maxTry + gx} * (maxH + gy)) tries.push_back(maxW);
    int64_t bestArea = INT64_MAX;
    Placement p;
    struct Tried {
        int64_t area;
        int32_t width;
    };
    std::vector<Tried> closest;
    auto tryWidth = [&](int32_t w, const Heuristic& h, int32_t high) {
        place(h, s, w + gx, high + gy, p, true);
        if (p.count != s.grown.size()) return INT64_MAX;
        const int32_t height = std::min(maxH, std::max(4, roundUp4(p.bottom - gy)));
        const int64_t area = int64_t{w} * height;
        if (area < bestArea) {
            bestArea = area;
            size = Size{w, height};
            out = p;
        }
        return area;
    };
    for (int32_t w : tries) {
        // No height below this one can hold the set's area at this width.
        const int64_t lowest = std::max<int64_t>(roundUp4((s.area + w + gx - 1) / (w + gx) - gy), 4);
        if (int64_t{w} * lowest >= bestArea) continue;
        int64_t area = INT64_MAX;
        for (const Heuristic& h : kHeuristics) {
            if (isSkyline(h)) area = std::min(area, tryWidth(w, h, maxH));
        }
        if (area != INT64_MAX) closest.push_back(Tried{area, w});
    }
    std::sort(closest.begin(), closest.end(), [](const Tried& a, const Tried& b) {
        return a.area != b.area ? a.area < b.area : a.width < b.width;
    });
    if (closest.size() > (large ? 1u : 3u)) closest.resize(large ? 1 : 3);
    // MaxRects only has to beat the skyline's height at that width; a
    // lower page leaves it fewer free rectangles to search.
    for (const Tried& t : closest) {
        for (const Heuristic& h : kHeuristics) {
            if (!isSkyline(h)) tryWidth(t.width, h, static_cast<int32_t>(t.area / t.width));
        }
    }
    if (bestArea == INT64_MAX) return false;
    // Any method may hold the set on a page a step narrower or lower than
    // the one its tall run gave.
    for (bool shrunk = true; shrunk;) {
        shrunk = false;
        if (size.w - 4 >= 4 && holdsAll(s, size.w - 4, size.h, gx, gy, p, large)) {
            size.w -= 4;
            out = p;
            shrunk = true;
        }
        if (size.h - 4 >= 4 && holdsAll(s, size.w, size.h - 4, gx, gy, p, large)) {
            size.h -= 4;
            out = p;
            shrunk = true;
        }
    }
    return true;
}

// Puts the placed boxes of the set on `page` of the layout; returns the ids
// left over.
std::vector<size_t> record(const Set& s, const Placement& p, int32_t page, PageLayout& layout) {
    std::vector<size_t> rest;
    for (size_t k = 0; k < s.ids.size(); ++k) {
        if (p.placed[k]) layout.spots[s.ids[k]] = PackSpot{p.spots[k].x, p.spots[k].y, page};
        else rest.push_back(s.ids[k]);
    }
    return rest;
}

// Fills pages of size in turn, each as full as the packer gets it, until
// every box of left is placed: the layout's pages and spots. False when a
// page takes nothing (a box larger than the page). With skylineLarge, a
// large set tries only the skyline for holding all its boxes at once.
bool fillInTurn(const std::vector<PackBox>& boxes, std::vector<size_t> left, Size size, int32_t gapX, int32_t gapY,
                bool skylineLarge, PageLayout& layout) {
    layout.spots.assign(boxes.size(), PackSpot{});
    layout.pageWidth = layout.lastWidth = size.w;
    layout.pageHeight = layout.lastHeight = size.h;
    layout.pages = 0;
    // A large set is offered to each page tallest first, only as many boxes
    // as could cover a tenth more than the page: the skyline tries every box
    // it is given, long after the page is full.
    const bool cut = skylineLarge && left.size() >= kLargeSet;
    if (cut) {
        std::stable_sort(left.begin(), left.end(), [&](size_t a, size_t b) {
            return boxes[a].height != boxes[b].height ? boxes[a].height > boxes[b].height : boxes[a].width > boxes[b].width;
        });
    }
    const int64_t pageArea = int64_t{size.w + gapX} * (size.h + gapY);
    for (int32_t page = 0; !left.empty(); ++page) {
        size_t offered = left.size();
        if (cut) {
            int64_t area = 0;
            for (offered = 0; offered < left.size() && area * 10 <= pageArea * 11; ++offered)
                area += int64_t{boxes[left[offered]].width + gapX} * (boxes[left[offered]].height + gapY);
        }
        const std::vector<size_t> beyond(left.begin() + static_cast<std::ptrdiff_t>(offered), left.end());
        left.resize(offered);
        const Set s = makeSet(boxes, left, gapX, gapY);
        Placement p;
        const bool skylineOnly = skylineLarge && s.grown.size() >= kLargeSet;
        if (!holdsAll(s, size.w, size.h, gapX, gapY, p, skylineOnly)) fillPage(s, size.w, size.h, gapX, gapY, p);
        if (p.count == 0) return false;
        left = record(s, p, page, layout);
        left.insert(left.end(), beyond.begin(), beyond.end());
        layout.pages = page + 1;
    }
    return true;
}

// The page sizes of the shape that several pages of one size may take: for
// powers of two every size down to a quarter of the largest page's area;
// for the others the largest page, and pages just large enough to hold the
// set's area in as many pages as the largest need, or one or two more
// (tight pages keep the largest width and shrink in height).
std::vector<Size> evenPageSizes(const PageRule& rule, const Set& s, int32_t maxW, int32_t maxH) {
    const int32_t gx = rule.gapX, gy = rule.gapY;
    std::vector<Size> sizes;
    auto add = [&](int32_t w, int32_t h) {
        if (w + gx < s.widest || h + gy < s.tallest || w > maxW || h > maxH || w < 1 || h < 1) return;
        for (const Size& z : sizes)
            if (z.w == w && z.h == h) return;
        sizes.push_back(Size{w, h});
    };
    if (isPot(rule.shape)) {
        for (int32_t w = maxW; w >= 1; w /= 2) {
            for (int32_t h = maxH; h >= 1; h /= 2) {
                if (rule.shape == PageShape::SquarePot && w != h) continue;
                if (int64_t{w} * h * 4 >= int64_t{maxW} * maxH) add(w, h);
            }
        }
        return sizes;
    }
    add(maxW, maxH);
    const int64_t most = int64_t{maxW + gx} * (maxH + gy);
    const int64_t fewest = std::max<int64_t>(1, (s.area + most - 1) / most);
    for (int64_t n = fewest; n <= fewest + 2; ++n) {
        for (double slack : {1.01, 1.03, 1.06}) {
            const double each = static_cast<double>(s.area) / static_cast<double>(n) * slack;
            if (rule.shape == PageShape::Square) {
                const int32_t side = roundUp4(static_cast<int64_t>(std::ceil(std::sqrt(each))) - std::min(gx, gy));
                add(side, side);
            } else {
                add(maxW, roundUp4(static_cast<int64_t>(std::ceil(each / (maxW + gx))) - gy));
            }
        }
    }
    return sizes;
}

// Several pages, all of one size: a descriptor has one page size (scaleW,
// scaleH) and readers map every page's coordinates by it, so a smaller last
// page would put its glyphs in the wrong place. Of the sizes the shape
// allows, the one whose pages cover the least area wins; within a
// hundredth of it, fewer pages (fewer textures to switch between), then
// the squarer page, then the larger. Sizes are tried from the least area
// they could cover; one that could not beat the best so far even with its
// fewest pages is not tried.
bool layoutEvenPages(const std::vector<PackBox>& boxes, const std::vector<size_t>& left, const PageRule& rule,
                     int32_t maxW, int32_t maxH, PageLayout& layout) {
    const Set all = makeSet(boxes, left, rule.gapX, rule.gapY);
    struct Candidate {
        Size size;
        int64_t bound;  // the least area its pages could cover
        int32_t pages;  // the fewest pages it could take
    };
    std::vector<Candidate> candidates;
    for (const Size& z : evenPageSizes(rule, all, maxW, maxH)) {
        const int64_t grown = int64_t{z.w + rule.gapX} * (z.h + rule.gapY);
        const int64_t pages = (all.area + grown - 1) / grown;
        candidates.push_back(Candidate{z, pages * z.w * z.h, static_cast<int32_t>(pages)});
    }
    auto ratio = [](const Size& z) { return std::max(z.w, z.h) / std::min(z.w, z.h); };
    // Whether a, of `pages` pages covering area, is better than b.
    auto better = [&](const Size& a, int32_t pagesA, int64_t areaA, const Size& b, int32_t pagesB, int64_t areaB) {
        if (areaA * 100 > areaB * 101) return false;
        if (areaB * 100 > areaA * 101) return true;
        if (pagesA != pagesB) return pagesA < pagesB;
        if (ratio(a) != ratio(b)) return ratio(a) < ratio(b);
        const int64_t pa = int64_t{a.w} * a.h, pb = int64_t{b.w} * b.h;
        return pa != pb ? pa > pb : areaA < areaB;
    };
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        return better(a.size, a.pages, a.bound, b.size, b.pages, b.bound) &&
               !better(b.size, b.pages, b.bound, a.size, a.pages, a.bound);
    });
    bool found = false;
    Size bestSize;
    PageLayout tried;
    for (const Candidate& c : candidates) {
        // Its pages cover no less than its bound, and are no fewer.
        if (found && !better(c.size, c.pages, c.bound, bestSize, layout.pages, layoutArea(layout))) continue;
        if (!fillInTurn(boxes, left, c.size, rule.gapX, rule.gapY, true, tried)) continue;
        const int64_t area = layoutArea(tried);
        if (!found || better(c.size, tried.pages, area, bestSize, layout.pages, layoutArea(layout))) {
            found = true;
            bestSize = c.size;
            layout = tried;
        }
    }
    return found;
}

}  // namespace

void pageSize(const PageLayout& layout, int32_t page, int32_t& width, int32_t& height) {
    const bool last = page + 1 == layout.pages && layout.lastWidth > 0 && layout.lastHeight > 0;
    width = last ? layout.lastWidth : layout.pageWidth;
    height = last ? layout.lastHeight : layout.pageHeight;
}

int64_t layoutArea(const PageLayout& layout) {
    int64_t area = 0;
    for (int32_t p = 0; p < layout.pages; ++p) {
        int32_t w = 0, h = 0;
        pageSize(layout, p, w, h);
        area += int64_t{w} * h;
    }
    return area;
}

void largestPage(const PageRule& rule, int32_t& width, int32_t& height) {
    if (rule.width > 0 && rule.height > 0) {
        width = rule.width;
        height = rule.height;
        return;
    }
    const int32_t mw = std::max(1, rule.maxWidth), mh = std::max(1, rule.maxHeight);
    if (isPot(rule.shape)) {
        width = potAtMost(mw);
        height = potAtMost(mh);
    } else {
        width = mw >= 4 ? mw / 4 * 4 : mw;
        height = mh >= 4 ? mh / 4 * 4 : mh;
    }
    if (isSquare(rule.shape)) width = height = std::min(width, height);
}

bool packPage(int32_t pageWidth, int32_t pageHeight, int32_t gapX, int32_t gapY,
              const std::vector<PackBox>& boxes, std::vector<PackSpot>& spots, std::vector<bool>& placed) {
    spots.assign(boxes.size(), PackSpot{});
    placed.assign(boxes.size(), true);
    std::vector<size_t> ids;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].width > 0 && boxes[i].height > 0) ids.push_back(i);
    }
    if (ids.empty()) return true;
    const Set s = makeSet(boxes, ids, gapX, gapY);
    Placement p;
    if (!holdsAll(s, pageWidth, pageHeight, gapX, gapY, p)) fillPage(s, pageWidth, pageHeight, gapX, gapY, p);
    bool all = true;
    for (size_t k = 0; k < ids.size(); ++k) {
        placed[ids[k]] = p.placed[k];
        all = all && p.placed[k];
        if (p.placed[k]) spots[ids[k]] = PackSpot{p.spots[k].x, p.spots[k].y, 0};
    }
    return all;
}

bool layoutPages(const std::vector<PackBox>& boxes, const PageRule& rule, PageLayout& layout, size_t& tooLarge) {
    int32_t maxW = 0, maxH = 0;
    largestPage(rule, maxW, maxH);
    std::vector<size_t> left;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].width <= 0 || boxes[i].height <= 0) continue;
        if (boxes[i].width > maxW || boxes[i].height > maxH) {
            tooLarge = i;
            return false;
        }
        left.push_back(i);
    }
    layout = PageLayout{};
    layout.spots.assign(boxes.size(), PackSpot{});
    const bool fixed = rule.width > 0 && rule.height > 0;
    const int32_t gx = rule.gapX, gy = rule.gapY;
    if (left.empty()) {  // nothing with area: the smallest page
        layout.pages = 1;
        layout.pageWidth = layout.lastWidth = fixed ? maxW : (isPot(rule.shape) ? 1 : std::min(4, maxW));
        layout.pageHeight = layout.lastHeight = fixed ? maxH : (isPot(rule.shape) ? 1 : std::min(4, maxH));
        if (!fixed && isSquare(rule.shape)) layout.pageWidth = layout.lastWidth = layout.pageHeight;
        return true;
    }
    if (fixed) {
        if (!fillInTurn(boxes, left, Size{maxW, maxH}, gx, gy, false, layout)) {
            tooLarge = left[0];  // cannot happen for boxes no larger than the page; kept as a guard
            return false;
        }
        return true;
    }
    const Set s = makeSet(boxes, left, gx, gy);
    Placement p;
    Size size{maxW, maxH};
    if (smallestHolding(rule, s, maxW, maxH, size, p)) {
        record(s, p, 0, layout);
        layout.pages = 1;
        layout.pageWidth = layout.lastWidth = size.w;
        layout.pageHeight = layout.lastHeight = size.h;
        return true;
    }
    if (!layoutEvenPages(boxes, left, rule, maxW, maxH, layout)) {
        tooLarge = left[0];  // as above
        return false;
    }
    return true;
}
