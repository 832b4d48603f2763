// Distance fields from outlines. Sections:
//   outline: FreeType's contours as curves in field pixels
//   edges: corners, edge colours, curves flattened into coloured segments
//   boundary: which segments bound the filled area (overlaps removed)
//   distances: per pixel, the nearest segment of every channel
//   fit: the true distance near the outline at finer points, which the
//        texels are fitted to (field_fit.h) after the correction
//   correction: texels whose median would draw a false contour
//
// Curves are flattened into segments within 1/1024 pixel of the curve, so
// every distance is that of a segment; each segment keeps its edge's
// channels and whether it ends its edge, which is where the distance past
// the end continues along the edge's line (the pseudo-distance that keeps
// corners sharp when the channels are combined by their median).
#include "raster/distance_field.h"

#include "raster/field_fit.h"

#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// ---- outline ---------------------------------------------------------------

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double length(Vec a) { return std::sqrt(dot(a, a)); }
bool same(Vec a, Vec b) { return a.x == b.x && a.y == b.y; }

// A line (degree 1), conic (2) or cubic (3) curve.
struct Curve {
    int degree = 1;
    Vec p[4];
    Vec start() const { return p[0]; }
    Vec end() const { return p[degree]; }
    Vec at(double t) const {
        const double s = 1 - t;
        switch (degree) {
            case 1: return s * p[0] + t * p[1];
            case 2: return (s * s) * p[0] + (2 * s * t) * p[1] + (t * t) * p[2];
            default: return (s * s * s) * p[0] + (3 * s * s * t) * p[1] + (3 * s * t * t) * p[2] + (t * t * t) * p[3];
        }
    }
    // Directions at the ends, from the first control point that differs.
    Vec startDirection() const {
        for (int k = 1; k <= degree; ++k) {
            if (!same(p[k], p[0])) return p[k] - p[0];
        }
        return {};
    }
    Vec endDirection() const {
        for (int k = degree - 1; k >= 0; --k) {
            if (!same(p[k], p[degree])) return p[degree] - p[k];
        }
        return {};
    }
    bool degenerate() const {
        for (int k = 1; k <= degree; ++k) {
            if (!same(p[k], p[0])) return false;
        }
        return true;
    }
};

using Contour = std::vector<Curve>;

// Collects FT_Outline_Decompose's calls as curves in field pixels: x from
// the rectangle's left, y down from its top.
struct Collector {
    double left = 0, top = 0, scaleX = 1, scaleY = 1;
    std::vector<Contour> contours;
    Vec pen;
    Vec map(const FT_Vector* v) const { return {v->x * scaleX - left, top - v->y * scaleY}; }
    void add(int degree, std::initializer_list<Vec> points) {
        Curve c;
        c.degree = degree;
        c.p[0] = pen;
        int k = 1;
        for (Vec v : points) c.p[k++] = v;
        pen = c.end();
        if (!contours.empty() && !c.degenerate()) contours.back().push_back(c);
    }
};

int moveTo(const FT_Vector* to, void* user) {
    auto* c = static_cast<Collector*>(user);
    c->contours.emplace_back();
    c->pen = c->map(to);
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* c = static_cast<Collector*>(user);
    c->add(1, {c->map(to)});
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* c = static_cast<Collector*>(user);
    c->add(2, {c->map(control), c->map(to)});
    return 0;
}
int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    auto* c = static_cast<Collector*>(user);
    c->add(3, {c->map(control1), c->map(control2), c->map(to)});
    return 0;
}

// ---- edges -----------------------------------------------------------------

constexpr uint8_t kRed = 1, kGreen = 2, kBlue = 4;
constexpr uint8_t kWhite = kRed | kGreen | kBlue;
constexpr uint8_t kCyan = kGreen | kBlue, kMagenta = kRed | kBlue, kYellow = kRed | kGreen;

struct Segment {
    Vec a, b;
    uint8_t colour = kWhite;
    bool first = false, last = false;  // at an end of its edge
    double sign = 1;                   // +1 when the filled side is where cross(b - a, p - a) > 0
    bool kept = true;                  // on the boundary of the filled area
};

// Flattening tolerance in pixels: far below what a byte of distance
// resolves at any range (range / 255, at least 1/255).
constexpr double kTolerance = 1.0 / 1024;

int pieces(const Curve& c) {
    if (c.degree == 1) return 1;
    double bend;
    if (c.degree == 2) {
        bend = length(c.p[0] - 2 * c.p[1] + c.p[2]) / 4;  // chord error = bend / n^2
    } else {
        bend = 0.75 * std::max(length(c.p[0] - 2 * c.p[1] + c.p[2]), length(c.p[1] - 2 * c.p[2] + c.p[3]));
    }
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / kTolerance))), 1, 256);
}

bool isCorner(Vec a, Vec b, double crossLimit) {
    const double la = length(a), lb = length(b);
    if (la == 0 || lb == 0) return false;
    const Vec ua = (1 / la) * a, ub = (1 / lb) * b;
    return dot(ua, ub) <= 0 || std::fabs(cross(ua, ub)) > crossLimit;
}

// The contour's segments, its edges coloured so that at every corner the
// two edges differ in at least one channel: between corners the colours
// go cyan, magenta, yellow in turn (any two share one channel), the last
// run differing from both its neighbours; a contour without corners is
// white; a contour with one corner is cut in three runs (colour, white,
// another colour) so that its corner still has two.
void contourSegments(const Contour& contour, double crossLimit, std::vector<Segment>& out) {
    const size_t m = contour.size();
    if (m == 0) return;
    std::vector<size_t> corners;
    for (size_t i = 0; i < m; ++i) {
        if (isCorner(contour[(i + m - 1) % m].endDirection(), contour[i].startDirection(), crossLimit)) {
            corners.push_back(i);
        }
    }
    const size_t from = out.size();
    // Segments in contour order, starting at the first corner.
    const size_t start = corners.empty() ? 0 : corners[0];
    std::vector<size_t> edgeOf;
    for (size_t k = 0; k < m; ++k) {
        const Curve& c = contour[(start + k) % m];
        const int n = pieces(c);
        Vec previous = c.start();
        for (int s = 1; s <= n; ++s) {
            const Vec next = s == n ? c.end() : c.at(static_cast<double>(s) / n);
            if (same(next, previous)) continue;
            Segment seg;
            seg.a = previous;
            seg.b = next;
            out.push_back(seg);
            edgeOf.push_back(k);
            previous = next;
        }
    }
    const size_t count = out.size() - from;
    if (count == 0) return;
    // Colours per edge (index in contour order from start).
    std::vector<uint8_t> colours(m, kWhite);
    if (corners.size() == 1) {
        // Three runs of segments.
        for (size_t s = 0; s < count; ++s) {
            const uint8_t run = static_cast<uint8_t>(s * 3 / count);
            out[from + s].colour = run == 0 ? kMagenta : run == 1 ? kWhite : kYellow;
        }
    } else if (corners.size() > 1) {
        const uint8_t cycle[3] = {kCyan, kMagenta, kYellow};
        const size_t runs = corners.size();
        std::vector<uint8_t> runColour(runs);
        for (size_t r = 0; r < runs; ++r) runColour[r] = cycle[r % 3];
        if (runs % 3 == 1) runColour[runs - 1] = cycle[1];  // not the first run's cyan, not the one before's
        size_t run = 0;
        for (size_t k = 0; k < m; ++k) {
            const size_t index = (start + k) % m;
            if (run + 1 < runs && corners[run + 1] == index) ++run;
            colours[k] = runColour[run];
        }
        for (size_t s = 0; s < count; ++s) out[from + s].colour = colours[edgeOf[s]];
    }
    for (size_t s = 0; s < count; ++s) {
        Segment& seg = out[from + s];
        const size_t prev = (s + count - 1) % count, next = (s + 1) % count;
        seg.first = edgeOf[prev] != edgeOf[s] || out[from + prev].colour != seg.colour || count == 1;
        seg.last = edgeOf[next] != edgeOf[s] || out[from + next].colour != seg.colour || count == 1;
    }
}

// ---- boundary --------------------------------------------------------------

// The segments crossing each pixel row (in quarters of a row), for winding
// numbers along rows.
class RowIndex {
public:
    RowIndex(const std::vector<Segment>& segments, int32_t rows) : segments_(segments), rows_(rows) {
        buckets_.assign(static_cast<size_t>(rows) * kBands, {});
        for (size_t s = 0; s < segments.size(); ++s) {
            const Segment& g = segments[s];
            if (g.a.y == g.b.y) continue;  // never crosses a row
            const int32_t y0 = clampBand(std::floor(std::min(g.a.y, g.b.y) * kBands));
            const int32_t y1 = clampBand(std::floor(std::max(g.a.y, g.b.y) * kBands));
            for (int32_t y = y0; y <= y1; ++y) buckets_[static_cast<size_t>(y)].push_back(static_cast<uint32_t>(s));
        }
    }
    // The winding number of the outline around p.
    int winding(Vec p) const {
        if (!(p.y >= 0 && p.y < rows_)) return 0;  // also a point that is not a number
        int w = 0;
        for (uint32_t s : buckets_[band(p.y)]) w += crossing(segments_[s], p);
        return w;
    }
    // What segment g adds to the winding number around p: +-1 when it
    // crosses p's row right of p.
    static int crossing(const Segment& g, Vec p) {
        const bool down = g.a.y <= p.y && p.y < g.b.y, up = g.b.y <= p.y && p.y < g.a.y;
        if (!down && !up) return 0;
        const double x = g.a.x + (p.y - g.a.y) * (g.b.x - g.a.x) / (g.b.y - g.a.y);
        return x > p.x ? (down ? 1 : -1) : 0;
    }
    // The winding numbers around p and q as winding() gives them, in one
    // pass over the segments when both lie in one row.
    void windings(Vec p, Vec q, int& wp, int& wq) const {
        if (!(p.y >= 0 && p.y < rows_ && q.y >= 0 && q.y < rows_) ||
            band(p.y) != band(q.y)) {
            wp = winding(p);
            wq = winding(q);
            return;
        }
        wp = wq = 0;
        for (uint32_t s : buckets_[band(p.y)]) {
            const Segment& g = segments_[s];
            wp += crossing(g, p);
            wq += crossing(g, q);
        }
    }
    // Crossings of row y (a pixel centre line) as (x, direction), sorted by x.
    void crossings(double y, std::vector<std::pair<double, int>>& out) const {
        out.clear();
        if (!(y >= 0 && y < rows_)) return;
        for (uint32_t s : buckets_[band(y)]) {
            const Segment& g = segments_[s];
            const bool down = g.a.y <= y && y < g.b.y, up = g.b.y <= y && y < g.a.y;
            if (!down && !up) continue;
            out.emplace_back(g.a.x + (y - g.a.y) * (g.b.x - g.a.x) / (g.b.y - g.a.y), down ? 1 : -1);
        }
        std::sort(out.begin(), out.end());
    }

private:
    // Each row's segments are kept in bands of a quarter row, so that a
    // point's winding counts only the segments near its height (y times 4
    // is exact, so a segment crossing a point's height is in its band).
    static constexpr int32_t kBands = 4;
    int32_t clampBand(double y) const { return static_cast<int32_t>(std::clamp(y, 0.0, rows_ * kBands - 1.0)); }
    // The band of a height 0 <= y < rows.
    static size_t band(double y) { return static_cast<size_t>(y * kBands); }
    const std::vector<Segment>& segments_;
    int32_t rows_;
    std::vector<std::vector<uint32_t>> buckets_;
};

bool filledBy(int winding, bool evenOdd) { return evenOdd ? (winding & 1) != 0 : winding != 0; }

// Marks each segment kept when the filled area lies on one side of it only
// (a segment inside another contour, or between two filled areas, bounds
// nothing), and gives it the sign of its filled side. A segment whose
// ends disagree is cut in eighths, classified one by one.
void findBoundary(std::vector<Segment>& segments, const RowIndex& index, bool evenOdd) {
    constexpr double kSide = 1e-4;
    auto sides = [&](Vec a, Vec b, bool& left) {
        const Vec d = b - a;
        const double len = length(d);
        left = false;
        if (!(len > 0)) return false;  // a piece of no length bounds nothing
        const Vec n = (kSide / len) * Vec{-d.y, d.x};
        const Vec m = 0.5 * (a + b);
        int wLeft = 0, wRight = 0;
        index.windings(m + n, m - n, wLeft, wRight);
        left = filledBy(wLeft, evenOdd);
        return left != filledBy(wRight, evenOdd);
    };
    const size_t count = segments.size();
    for (size_t s = 0; s < count; ++s) {
        Segment& g = segments[s];
        bool left = false;
        g.kept = sides(g.a, g.b, left);
        g.sign = left ? 1 : -1;
        bool leftA = false, leftB = false;
        const Vec d = g.b - g.a;
        const bool keptA = sides(g.a, g.a + 0.125 * d, leftA), keptB = sides(g.a + 0.875 * d, g.b, leftB);
        if (keptA == g.kept && keptB == g.kept && leftA == left && leftB == left) continue;
        // Part of it bounds the area: eighths, each on its own.
        const Segment whole = g;
        g.kept = false;
        Segment piece[8];
        for (int k = 0; k < 8; ++k) {
            piece[k] = whole;
            piece[k].a = whole.a + (k / 8.0) * d;
            piece[k].b = whole.a + ((k + 1) / 8.0) * d;
            bool l = false;
            piece[k].kept = sides(piece[k].a, piece[k].b, l);
            piece[k].sign = l ? 1 : -1;
        }
        for (int k = 0; k < 8; ++k) {
            piece[k].first = k == 0 ? whole.first : !piece[k - 1].kept;
            piece[k].last = k == 7 ? whole.last : !piece[k + 1].kept;
            if (piece[k].kept) segments.push_back(piece[k]);
        }
    }
    // Where the boundary leaves an edge for another contour, the edge ends.
    for (size_t s = 0; s + 1 < count; ++s) {
        if (segments[s].kept && !segments[s + 1].kept) segments[s].last = true;
        if (!segments[s].kept && segments[s + 1].kept) segments[s + 1].first = true;
    }
}

// ---- distances -------------------------------------------------------------

constexpr float kFar = std::numeric_limits<float>::infinity();

// The nearest segment of one channel at one pixel: its squared distance,
// how far from square its direction meets (for ties at a shared end) and
// its pseudo-distance.
struct Nearest {
    float distance2 = kFar;
    float slant = 1;
    float pseudo = 0;
};

struct Scratch {
    std::vector<float> nearest2;       // squared distance to the boundary
    std::vector<Nearest> channel;      // 3 per pixel
    std::vector<uint8_t> filled;       // inside the outline
    std::vector<float> value[4];       // normalised field per channel (3 = true distance)
    std::vector<float> measured[3];    // the channels before the fit (pixels)
    std::vector<uint8_t> flagged;
    std::vector<std::pair<double, int>> crossings;
    std::vector<float> fine;           // signed distance at the fit's points, +-inf outside its band
    std::vector<int32_t> fineFrom, fineTo;  // per row of fit points: the columns any segment reached
};

// Pixel offset (px, py) from segment start against a segment of direction
// d: how far along it the offset lies (t, unclamped), its offset from the
// segment's nearest point, and the squared distance.
struct Reach {
    double t, ex, ey;
    float distance2;
};
inline Reach reachOf(const Vec& d, double invLen2, double px, double py) {
    const double t = (px * d.x + py * d.y) * invLen2;
    const double tc = t < 0 ? 0 : t > 1 ? 1 : t;
    const double ex = px - tc * d.x, ey = py - tc * d.y;
    return Reach{t, ex, ey, static_cast<float>(ex * ex + ey * ey)};
}

// The squared distance from segment g of each pixel centre in columns
// x0..x1 of rows y0..y1, kept in nearest2 where it is the nearest yet: the
// one channel of a true distance field. Two pixels at a time where the
// processor has the instructions for it, with the same arithmetic on each
// as one at a time (no fused multiply-add), so the bytes are the same.
void measureTrueDistance(const Segment& g, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t width,
                         float* nearest2) {
    const Vec d = g.b - g.a;
    const double invLen2 = 1 / dot(d, d);
    for (int32_t y = y0; y <= y1; ++y) {
        const double py = y + 0.5 - g.a.y;
        float* near = nearest2 + static_cast<size_t>(y) * width;
        int32_t x = x0;
#ifdef __SSE2__
        const __m128d dx = _mm_set1_pd(d.x), dy = _mm_set1_pd(d.y), pyv = _mm_set1_pd(py), inv = _mm_set1_pd(invLen2);
        const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), ax = _mm_set1_pd(g.a.x);
        for (; x + 1 <= x1; x += 2) {
            const __m128d px = _mm_sub_pd(_mm_add_pd(_mm_set_pd(x + 1, x), _mm_set1_pd(0.5)), ax);
            const __m128d t = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(px, dx), _mm_mul_pd(pyv, dy)), inv);
            const __m128d tc = _mm_min_pd(_mm_max_pd(t, zero), one);
            const __m128d ex = _mm_sub_pd(px, _mm_mul_pd(tc, dx)), ey = _mm_sub_pd(pyv, _mm_mul_pd(tc, dy));
            const __m128 dist2 = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
            __m128i* two = reinterpret_cast<__m128i*>(near + x);  // 8 bytes of it are read and written
            const __m128 kept = _mm_castsi128_ps(_mm_loadl_epi64(two));
            _mm_storel_epi64(two, _mm_castps_si128(_mm_min_ps(dist2, kept)));
        }
#endif
        for (; x <= x1; ++x) {
            const float dist2 = reachOf(d, invLen2, x + 0.5 - g.a.x, py).distance2;
            if (dist2 < near[x]) near[x] = dist2;
        }
    }
}

void measureSegment(const Segment& g, int32_t width, int32_t rows, double reach, bool channels, Scratch& s) {
    const Vec d = g.b - g.a;
    const double len2 = dot(d, d);
    if (len2 == 0) return;
    const double invLen2 = 1 / len2, invLen = std::sqrt(invLen2);
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min(g.a.x, g.b.x) - reach)));
    const int32_t x1 = std::min(width - 1, static_cast<int32_t>(std::ceil(std::max(g.a.x, g.b.x) + reach)));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::min(g.a.y, g.b.y) - reach)));
    const int32_t y1 = std::min(rows - 1, static_cast<int32_t>(std::ceil(std::max(g.a.y, g.b.y) + reach)));
    if (!channels) {
        measureTrueDistance(g, x0, x1, y0, y1, width, s.nearest2.data());
        return;
    }
    for (int32_t y = y0; y <= y1; ++y) {
        const double py = y + 0.5 - g.a.y;
        float* near = s.nearest2.data() + static_cast<size_t>(y) * width;
        Nearest* ch = s.channel.data() + static_cast<size_t>(y) * width * 3;
        for (int32_t x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - g.a.x;
            const auto [t, ex, ey, dist2] = reachOf(d, invLen2, px, py);
            if (dist2 < near[x]) near[x] = dist2;
            const double perpendicular = g.sign * (d.x * py - d.y * px) * invLen;
            float slant = 0, pseudo;
            const double dist = std::sqrt(static_cast<double>(dist2));
            if ((t < 0 && g.first) || (t > 1 && g.last)) {
                pseudo = static_cast<float>(perpendicular);  // along the edge's line past its end
            } else {
                pseudo = static_cast<float>(perpendicular >= 0 ? dist : -dist);
            }
            if (t < 0 || t > 1) slant = dist > 0 ? static_cast<float>(std::fabs(ex * d.x + ey * d.y) * invLen / dist) : 0;
            Nearest* n = ch + static_cast<size_t>(x) * 3;
            for (int c = 0; c < 3; ++c) {
                if ((g.colour & (1 << c)) == 0) continue;
                if (dist2 < n[c].distance2 || (dist2 == n[c].distance2 && slant < n[c].slant)) {
                    n[c] = Nearest{dist2, slant, pseudo};
                }
            }
        }
    }
}

// ---- fit -------------------------------------------------------------------

// Points a texel side where the true distance is fitted, the band around
// the outline they cover (pixels), and the largest field fitted (points).
constexpr int32_t kFitPoints = 5;
constexpr double kFitBand = 0.25;
constexpr size_t kMaxFitPoints = size_t{1} << 22;  // at most about 40 MB of scratch a worker
// Fits of a multi-channel field at most, each after marking the texels
// that draw false edges.
constexpr int kFitRounds = 3;

// The signed distance (inside positive) at each fit point within the
// band of the boundary; elsewhere infinity, of the point's sign where
// `everywhere`, else of its sign near the outline and positive beyond
// the reach of any segment.
void fitDistances(const std::vector<Segment>& segments, const RowIndex& index, bool evenOdd, int32_t width,
                  int32_t rows, bool everywhere, Scratch& s) {
    const int32_t fw = width * kFitPoints, fh = rows * kFitPoints;
    const double step = 1.0 / kFitPoints, band2 = kFitBand * kFitBand;
    s.fine.assign(static_cast<size_t>(fw) * static_cast<size_t>(fh), kFar);
    s.fineFrom.assign(static_cast<size_t>(fh), fw);
    s.fineTo.assign(static_cast<size_t>(fh), -1);
    auto first = [&](double v) { return std::max(0, static_cast<int32_t>(std::floor((v - kFitBand) * kFitPoints - 0.5))); };
    for (const Segment& g : segments) {
        if (!g.kept) continue;
        const Vec d = g.b - g.a;
        const double len2 = dot(d, d);
        if (len2 == 0) continue;
        const double invLen2 = 1 / len2;
        const int32_t p0 = first(std::min(g.a.x, g.b.x)), q0 = first(std::min(g.a.y, g.b.y));
        const int32_t p1 = std::min(fw - 1, static_cast<int32_t>(std::ceil((std::max(g.a.x, g.b.x) + kFitBand) * kFitPoints)));
        const int32_t q1 = std::min(fh - 1, static_cast<int32_t>(std::ceil((std::max(g.a.y, g.b.y) + kFitBand) * kFitPoints)));
        for (int32_t q = q0; q <= q1 && p0 <= p1; ++q) {
            const double py = (q + 0.5) * step - g.a.y;
            float* row = s.fine.data() + static_cast<size_t>(q) * fw;
            s.fineFrom[static_cast<size_t>(q)] = std::min(s.fineFrom[static_cast<size_t>(q)], p0);
            s.fineTo[static_cast<size_t>(q)] = std::max(s.fineTo[static_cast<size_t>(q)], p1);
            int32_t p = p0;
#ifdef __SSE2__
            // Two points at a time, with the same operations on each.
            const __m128d dx = _mm_set1_pd(d.x), dy = _mm_set1_pd(d.y), pyv = _mm_set1_pd(py), inv = _mm_set1_pd(invLen2);
            const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), ax = _mm_set1_pd(g.a.x);
            const __m128d half = _mm_set1_pd(0.5), stepv = _mm_set1_pd(step), bandv = _mm_set1_pd(band2);
            for (; p + 1 <= p1; p += 2) {
                const __m128d px = _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_set_pd(p + 1, p), half), stepv), ax);
                const __m128d t = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(px, dx), _mm_mul_pd(pyv, dy)), inv), zero), one);
                const __m128d ex = _mm_sub_pd(px, _mm_mul_pd(t, dx)), ey = _mm_sub_pd(pyv, _mm_mul_pd(t, dy));
                const __m128d dist2 = _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey));
                __m128i* two = reinterpret_cast<__m128i*>(row + p);  // 8 bytes of it are read and written
                const __m128 kept = _mm_castsi128_ps(_mm_loadl_epi64(two));
                const __m128 nearer = _mm_castpd_ps(_mm_and_pd(_mm_cmplt_pd(dist2, bandv), _mm_cmplt_pd(dist2, _mm_cvtps_pd(kept))));
                // The two lanes' masks, as the low two floats.
                const __m128 mask = _mm_shuffle_ps(nearer, nearer, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 value = _mm_or_ps(_mm_and_ps(mask, _mm_cvtpd_ps(dist2)), _mm_andnot_ps(mask, kept));
                _mm_storel_epi64(two, _mm_castps_si128(value));
            }
#endif
            for (; p <= p1; ++p) {
                const double px = (p + 0.5) * step - g.a.x;
                const double t = std::clamp((px * d.x + py * d.y) * invLen2, 0.0, 1.0);
                const double ex = px - t * d.x, ey = py - t * d.y;
                const double dist2 = ex * ex + ey * ey;
                if (dist2 < band2 && dist2 < row[p]) row[p] = static_cast<float>(dist2);
            }
        }
    }
    // Each point within the band takes the sign of its side; the winding
    // at a point counts the crossings left of it, so a row is walked only
    // over the columns its segments reached.
    for (int32_t q = 0; q < fh; ++q) {
        const int32_t from = s.fineFrom[static_cast<size_t>(q)], to = s.fineTo[static_cast<size_t>(q)];
        float* row = s.fine.data() + static_cast<size_t>(q) * fw;
        if (everywhere) {
            // Left and right of every crossing of the row lies outside.
            std::fill(row, row + std::min(from, fw), -kFar);
            if (to >= 0) std::fill(row + to + 1, row + fw, -kFar);
        }
        if (from > to) continue;  // no point of the row is in the band
        index.crossings((q + 0.5) * step, s.crossings);
        int w = 0;
        size_t c = 0;
        for (int32_t p = from; p <= to; ++p) {
            const double x = (p + 0.5) * step;
            while (c < s.crossings.size() && s.crossings[c].first < x) w += s.crossings[c++].second;
            if (std::isinf(row[p])) {
                row[p] = filledBy(w, evenOdd) ? kFar : -kFar;
                continue;
            }
            const float dist = std::sqrt(row[p]);
            row[p] = filledBy(w, evenOdd) ? dist : -dist;
        }
    }
}

// ---- correction ------------------------------------------------------------

float median(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Whether texels a and b (three channels each) clash: two channels change
// between them by more than a distance can over their spacing, so their
// interpolated median may cross the outline where neither texel's does.
// Only the texel farther from the outline is flagged.
bool clash(const float a[3], const float b[3], float threshold) {
    float a0 = a[0], a1 = a[1], a2 = a[2], b0 = b[0], b1 = b[1], b2 = b[2];
    if (std::fabs(b0 - a0) < std::fabs(b1 - a1)) std::swap(a0, a1), std::swap(b0, b1);
    if (std::fabs(b1 - a1) < std::fabs(b2 - a2)) {
        std::swap(a1, a2), std::swap(b1, b2);
        if (std::fabs(b0 - a0) < std::fabs(b1 - a1)) std::swap(a0, a1), std::swap(b0, b1);
    }
    return std::fabs(b1 - a1) >= threshold && !(b0 == b1 && b0 == b2) && std::fabs(a2 - 0.5f) >= std::fabs(b2 - 0.5f);
}

// Texels whose median is on the other side of the outline than the true
// distance, and texels that clash with a neighbour, take the true distance
// in all three channels.
void correct(int32_t width, int32_t rows, double range, Scratch& s) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows);
    s.flagged.assign(n, 0);
    float* v[4] = {s.value[0].data(), s.value[1].data(), s.value[2].data(), s.value[3].data()};
    for (size_t k = 0; k < n; ++k) {
        const float m = median(v[0][k], v[1][k], v[2][k]);
        if ((m - 0.5f) * (v[3][k] - 0.5f) < 0) s.flagged[k] = 1;
    }
    const float threshold = static_cast<float>(1.001 / range);
    auto texel = [&](size_t k, float out[3]) {
        for (int c = 0; c < 3; ++c) out[c] = v[c][k];
    };
    const int32_t dx[4] = {1, 0, 1, -1}, dy[4] = {0, 1, 1, 1};
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t k = static_cast<size_t>(y) * width + x;
            float a[3], b[3];
            texel(k, a);
            for (int dir = 0; dir < 4; ++dir) {
                const int32_t nx = x + dx[dir], ny = y + dy[dir];
                if (nx < 0 || nx >= width || ny >= rows) continue;
                const size_t j = static_cast<size_t>(ny) * width + nx;
                texel(j, b);
                const float limit = dir < 2 ? threshold : threshold * 1.41421356f;
                if (clash(a, b, limit)) s.flagged[k] = 1;
                if (clash(b, a, limit)) s.flagged[j] = 1;
            }
        }
    }
    for (size_t k = 0; k < n; ++k) {
        if (s.flagged[k]) v[0][k] = v[1][k] = v[2][k] = v[3][k];
    }
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

int32_t fieldMargin(const FieldSettings& settings) {
    return static_cast<int32_t>(std::ceil(settings.range / 2 - 1e-9));
}

// FreeType draws a cubic to the point after its two control points
// whatever that point's tag, but counts only points tagged on when it
// measures the outline's box. No font driver makes a cubic that ends on
// another kind of point; such an outline is refused, so that the box
// holds every curve.
static bool cubicsEndOnPoints(const FT_Outline& outline) {
    int32_t first = 0;
    for (int32_t c = 0; c < outline.n_contours; ++c) {
        const int32_t last = outline.contours[c];
        for (int32_t k = first; k <= last; ++k) {
            if (FT_CURVE_TAG(outline.tags[k]) != FT_CURVE_TAG_ON && FT_CURVE_TAG(outline.tags[k]) != FT_CURVE_TAG_CONIC) {
                if (k + 1 > last) return false;
                const int32_t end = k + 2 <= last ? k + 2 : first;
                if (FT_CURVE_TAG(outline.tags[end]) != FT_CURVE_TAG_ON) return false;
                ++k;
            }
        }
        first = last + 1;
    }
    return true;
}

bool outlineField(const FT_Outline& outline, double scaleX, double scaleY, const FieldSettings& settings,
                  FieldBitmap& out) {
    out = FieldBitmap();
    out.channels = settings.type == FieldType::Sdf ? 1 : 4;
    if (outline.n_contours <= 0 || outline.n_points <= 0) return outline.n_contours >= 0 && outline.n_points >= 0;
    FT_Outline copy = outline;
    if (FT_Outline_Check(&copy) != 0 || !cubicsEndOnPoints(copy)) return false;
    FT_BBox box;
    if (FT_Outline_Get_BBox(&copy, &box) != 0) return false;
    constexpr double kMaxSide = 8192;
    const double x0 = box.xMin * scaleX, x1 = box.xMax * scaleX, y0 = box.yMin * scaleY, y1 = box.yMax * scaleY;
    if (!(scaleX > 0 && scaleY > 0) || x1 - x0 > kMaxSide || y1 - y0 > kMaxSide || std::fabs(x0) > 4 * kMaxSide ||
        std::fabs(y1) > 4 * kMaxSide) {
        return false;
    }
    const int32_t margin = fieldMargin(settings);
    const int32_t left = static_cast<int32_t>(std::floor(x0)) - margin;
    const int32_t right = static_cast<int32_t>(std::ceil(x1)) + margin;
    const int32_t bottom = static_cast<int32_t>(std::floor(y0)) - margin;
    const int32_t top = static_cast<int32_t>(std::ceil(y1)) + margin;
    const int32_t width = right - left, rows = top - bottom;

    Collector collector;
    collector.left = left;
    collector.top = top;
    collector.scaleX = scaleX;
    collector.scaleY = scaleY;
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    if (FT_Outline_Decompose(&copy, &funcs, &collector) != 0) return false;

    const double crossLimit = std::sin(std::clamp(settings.cornerAngle, 0.0, 3.14159265358979));
    std::vector<Segment> segments;
    for (const Contour& c : collector.contours) contourSegments(c, crossLimit, segments);
    const bool evenOdd = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
    const RowIndex index(segments, rows);
    findBoundary(segments, index, evenOdd);

    thread_local Scratch s;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows);
    const bool channels = settings.type != FieldType::Sdf;
    s.nearest2.assign(n, kFar);
    if (channels) s.channel.assign(n * 3, Nearest());
    // Beyond half the range every byte is 0 or 255.
    const double reach = settings.range / 2 + 1;
    for (const Segment& g : segments) {
        if (g.kept) measureSegment(g, width, rows, reach, channels, s);
    }
    s.filled.assign(n, 0);
    for (int32_t y = 0; y < rows; ++y) {
        index.crossings(y + 0.5, s.crossings);
        int w = 0;
        size_t c = 0;
        for (int32_t x = 0; x < width; ++x) {
            while (c < s.crossings.size() && s.crossings[c].first < x + 0.5) w += s.crossings[c++].second;
            s.filled[static_cast<size_t>(y) * width + x] = filledBy(w, evenOdd) ? 1 : 0;
        }
    }

    const float scale = static_cast<float>(1 / settings.range);
    for (auto& v : s.value) v.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const float far = s.filled[k] ? 1e6f : -1e6f;
        const float truth = std::isinf(s.nearest2[k]) ? far : (s.filled[k] ? 1.0f : -1.0f) * std::sqrt(s.nearest2[k]);
        s.value[3][k] = 0.5f + truth * scale;
        if (!channels) continue;
        for (int c = 0; c < 3; ++c) {
            const Nearest& near = s.channel[k * 3 + static_cast<size_t>(c)];
            s.value[c][k] = 0.5f + (std::isinf(near.distance2) ? far : near.pseudo) * scale;
        }
    }
    if (channels) correct(width, rows, settings.range, s);
    if (n * kFitPoints * kFitPoints <= kMaxFitPoints) {
        // The texels fitted to the true distance near the outline: the
        // true distance's own, and the channels' so that their median is.
        fitDistances(segments, index, evenOdd, width, rows, channels, s);
        const float unscale = static_cast<float>(settings.range), band = static_cast<float>(kFitBand);
        const float limit = unscale / 2;
        const int first = channels ? 0 : 3;  // in pixels while fitted
        for (int c = first; c < 4; ++c) {
            for (float& x : s.value[c]) x = (x - 0.5f) * unscale;
        }
        if (channels) {
            // Texels whose blends draw a false edge beyond the band take
            // the true distance in all three channels, and are fitted again.
            std::vector<float>* rgb[3] = {&s.value[0], &s.value[1], &s.value[2]};
            for (int c = 0; c < 3; ++c) s.measured[c] = s.value[c];
            s.flagged.assign(n, 0);
            for (int round = 1;; ++round) {
                fitMedianTexels(width, rows, kFitPoints, s.fine, band, limit, unscale / 255, rgb);
                if (round == kFitRounds || !markMisdrawn(width, rows, kFitPoints, s.fine, band, rgb, s.flagged)) break;
                for (int c = 0; c < 3; ++c) {
                    for (size_t k = 0; k < n; ++k) s.value[c][k] = s.flagged[k] ? s.value[3][k] : s.measured[c][k];
                }
            }
        }
        if (settings.type != FieldType::Msdf) fitTexels(width, rows, kFitPoints, s.fine, band, limit, s.value[3]);
        for (int c = first; c < 4; ++c) {
            for (float& x : s.value[c]) x = 0.5f + x * scale;
        }
    }

    out.width = width;
    out.rows = rows;
    out.left = left;
    out.top = top;
    out.bytes.resize(n * static_cast<size_t>(out.channels));
    for (size_t k = 0; k < n; ++k) {
        if (!channels) {
            out.bytes[k] = toByte(s.value[3][k]);
            continue;
        }
        uint8_t* p = out.bytes.data() + k * 4;
        p[0] = toByte(s.value[0][k]);
        p[1] = toByte(s.value[1][k]);
        p[2] = toByte(s.value[2][k]);
        p[3] = settings.type == FieldType::Mtsdf ? toByte(s.value[3][k]) : 255;
    }
    return true;
}

uint8_t fieldCoverage(const uint8_t* pixel, int32_t channels, double range) {
    const int m = channels == 1 ? pixel[0]
                                : std::max(std::min<int>(pixel[0], pixel[1]),
                                           std::min<int>(std::max<int>(pixel[0], pixel[1]), pixel[2]));
    const double distance = (m / 255.0 - 0.5) * range;
    const double t = std::clamp(distance + 0.5, 0.0, 1.0);
    return static_cast<uint8_t>(std::nearbyint(255 * t * t * (3 - 2 * t)));
}
