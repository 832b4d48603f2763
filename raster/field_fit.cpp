// The least-squares fit of texel values: normal equations over each
// texel's 3 x 3 neighbourhood (the texels one bilinear blend couples),
// solved by Gauss-Seidel sweeps in a fixed order. The median's fit
// assigns each point to the channels that are its median, solves, and
// assigns again.
#include "raster/field_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// A texel's row of the normal equations: coefficients of its 3 x 3
// neighbours (index (dy + 1) * 3 + dx + 1) and its right-hand side.
struct Equation {
    float a[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    float b = 0;
};

// How strongly each texel is held towards its own centre's distance,
// against the weight of one point of the band.
constexpr float kHold = 0.1f;
constexpr int kSweeps = 12;
// Rounds of assigning points to the median's channels and solving.
constexpr int kMedianRounds = 3;
// Channels within this of the median (pixels) at a point are its median.
constexpr float kTie = 1e-4f;

// A fit point inside the blended area: texel (i, j) at its top left, the
// weights of texels (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1).
struct Point {
    size_t texel = 0;
    float w[4] = {0, 0, 0, 0};
    float distance = 0;
};

// Where the fit points of one axis blend: point p's x is (p + 0.5) /
// perTexel, its blend of texels i and i + 1 with i = floor(x - 0.5) at
// fraction x - 0.5 - i. The half texel at each border blends with
// whatever lies beyond and is left out (cell -1).
struct Axis {
    std::vector<int32_t> cell;
    std::vector<float> fraction;
    Axis(int32_t texels, int32_t perTexel) : cell(static_cast<size_t>(texels * perTexel)), fraction(cell.size()) {
        const float step = 1.0f / static_cast<float>(perTexel);
        for (size_t p = 0; p < cell.size(); ++p) {
            const float x = (static_cast<float>(p) + 0.5f) * step - 0.5f;
            const int32_t i = static_cast<int32_t>(std::floor(x));
            cell[p] = i < 0 || i + 1 >= texels ? -1 : i;
            fraction[p] = x - static_cast<float>(i);
        }
    }
};

bool placePoint(size_t p, size_t q, const Axis& across, const Axis& down, int32_t width, Point& pt) {
    const int32_t i = across.cell[p], j = down.cell[q];
    if (i < 0 || j < 0) return false;
    const float fx = across.fraction[p], fy = down.fraction[q];
    pt.texel = static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i);
    pt.w[0] = (1 - fx) * (1 - fy);
    pt.w[1] = fx * (1 - fy);
    pt.w[2] = (1 - fx) * fy;
    pt.w[3] = fx * fy;
    return true;
}

// Calls visit(point) for each fine point between texel centres whose
// distance lies within the band (near) or beyond it (not near), with the
// point's texel, weights and distance.
template <typename Visit>
void visitPoints(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band, bool near,
                 Visit visit) {
    const Axis across(width, perTexel), down(rows, perTexel);
    const size_t fineWidth = across.cell.size();
    for (size_t q = 0; q < down.cell.size(); ++q) {
        for (size_t p = 0; p < fineWidth; ++p) {
            const float d = fine[q * fineWidth + p];
            Point pt;
            if ((near ? !(std::fabs(d) < band) : !(std::fabs(d) >= band)) || !placePoint(p, q, across, down, width, pt)) continue;
            pt.distance = d;
            visit(pt);
        }
    }
}

std::vector<Point> fitPoints(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine,
                             float band) {
    std::vector<Point> points;
    visitPoints(width, rows, perTexel, fine, band, true, [&](const Point& pt) { points.push_back(pt); });
    return points;
}

class Solver {
public:
    Solver(int32_t width, int32_t rows) : width_(width), rows_(rows), eq_(static_cast<size_t>(width) * rows) {}
    void add(const Point& p) {
        const size_t offset[4] = {0, 1, static_cast<size_t>(width_), static_cast<size_t>(width_) + 1};
        const int ox[4] = {0, 1, 0, 1}, oy[4] = {0, 0, 1, 1};
        for (int s = 0; s < 4; ++s) {
            Equation& e = eq_[p.texel + offset[s]];
            e.b += p.w[s] * p.distance;
            for (int t = 0; t < 4; ++t) e.a[(oy[t] - oy[s] + 1) * 3 + (ox[t] - ox[s] + 1)] += p.w[s] * p.w[t];
        }
    }
    // Solves for the texels the points reach, each held towards `held`;
    // texels held at `limit` or beyond stay as they are.
    void solve(const std::vector<float>& held, float limit, std::vector<float>& texels) {
        const size_t n = eq_.size();
        const ptrdiff_t stride = width_;
        std::vector<size_t> touched;
        for (size_t k = 0; k < n; ++k) {
            if (eq_[k].a[4] == 0 || !(std::fabs(held[k]) < limit)) continue;
            touched.push_back(k);
            eq_[k].a[4] += kHold;
            eq_[k].b += kHold * held[k];
        }
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            for (const size_t k : touched) {
                const Equation& e = eq_[k];
                float sum = e.b;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const float c = e.a[(dy + 1) * 3 + dx + 1];
                        if (c == 0 || (dx == 0 && dy == 0)) continue;
                        sum -= c * texels[static_cast<size_t>(static_cast<ptrdiff_t>(k) + dy * stride + dx)];
                    }
                }
                texels[k] = sum / e.a[4];
            }
        }
    }

private:
    int32_t width_, rows_;
    std::vector<Equation> eq_;
};

float blend(const std::vector<float>& v, const Point& p, size_t width) {
    return p.w[0] * v[p.texel] + p.w[1] * v[p.texel + 1] + p.w[2] * v[p.texel + width] + p.w[3] * v[p.texel + width + 1];
}

float median3(const float b[3]) { return std::max(std::min(b[0], b[1]), std::min(std::max(b[0], b[1]), b[2])); }

// The cost of an error r (pixels) on the byte grid: its square up to
// `knee`, its size beyond, so that a point no texel values can follow (a
// corner or a gap finer than a texel) does not pull its neighbours off
// the outline the way a squared error would.
float cost(float r, float knee) {
    r = std::fabs(r);
    return r < knee ? r * r / (2 * knee) : r - knee / 2;
}

// Sweeps of moving texels a byte or two up or down, at most.
constexpr int kSettleSweeps = 12;

// Puts the fitted texels of the three channels on the byte grid: rounded
// to the nearest byte first, then, in sweeps over the texels in a fixed
// order, each channel of a texel is moved a byte up or down, and a second
// byte the same way, when that lowers the cost of the median's error at
// the points it blends into, plus kHold times how far it moves from its
// value before the fit, so that the bytes' rounding errors offset each
// other instead of shifting the drawn edge. A sweep visits only the
// texels next to one that moved in the sweep before.
void settleOnBytes(int32_t width, int32_t rows, const std::vector<Point>& points, const std::vector<float> held[3],
                   float limit, float step, float knee, std::vector<float>* channels[3]) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows), w = static_cast<size_t>(width);
    // The points in order of the cell they blend in (named by its top left texel).
    std::vector<uint32_t> start(n + 1, 0);
    for (const Point& p : points) ++start[p.texel + 1];
    for (size_t k = 0; k < n; ++k) start[k + 1] += start[k];
    std::vector<Point> sorted(points.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (const Point& p : points) sorted[fill[p.texel]++] = p;
    }
    std::vector<uint8_t> movable(n * 3, 0);
    for (const Point& p : sorted) {
        const size_t corner[4] = {p.texel, p.texel + 1, p.texel + w, p.texel + w + 1};
        for (size_t t : corner) {
            for (int c = 0; c < 3; ++c) movable[t * 3 + c] = std::fabs(held[c][t]) < limit;
        }
    }
    const float lowest = -127.5f * step, highest = 127.5f * step;
    for (size_t k = 0; k < n; ++k) {
        for (int c = 0; c < 3; ++c) {
            if (!movable[k * 3 + c]) continue;
            float& v = (*channels[c])[k];
            v = std::clamp((std::nearbyint(v / step - 0.5f) + 0.5f) * step, lowest, highest);
        }
    }
    std::vector<float> blends(sorted.size() * 3), costs(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        float* b = blends.data() + i * 3;
        for (int c = 0; c < 3; ++c) b[c] = blend(*channels[c], sorted[i], w);
        costs[i] = cost(median3(b) - sorted[i].distance, knee);
    }
    // Cells whose blend takes a texel, with the index of its weight there.
    struct Cell {
        size_t cell;
        int corner;
    };
    Cell cells[4];
    int count = 0;
    auto change = [&](size_t k, int c, float delta) {
        const float v = (*channels[c])[k], next = v + delta, h = held[c][k];
        if (next < lowest || next > highest) return 0.0f;
        float sum = kHold * (std::fabs(next - h) - std::fabs(v - h));
        for (int e = 0; e < count; ++e) {
            for (uint32_t i = start[cells[e].cell]; i < start[cells[e].cell + 1]; ++i) {
                float b[3] = {blends[i * 3], blends[i * 3 + 1], blends[i * 3 + 2]};
                b[c] += sorted[i].w[cells[e].corner] * delta;
                sum += cost(median3(b) - sorted[i].distance, knee) - costs[i];
            }
        }
        return sum;
    };
    auto move = [&](size_t k, int c, float delta) {
        (*channels[c])[k] += delta;
        for (int e = 0; e < count; ++e) {
            for (uint32_t i = start[cells[e].cell]; i < start[cells[e].cell + 1]; ++i) {
                float* b = blends.data() + i * 3;
                b[c] += sorted[i].w[cells[e].corner] * delta;
                costs[i] = cost(median3(b) - sorted[i].distance, knee);
            }
        }
    };
    std::vector<uint8_t> visit(n, 1), again(n, 0);
    for (int sweep = 0; sweep < kSettleSweeps; ++sweep) {
        bool moved = false;
        std::fill(again.begin(), again.end(), 0);
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(y) * w + static_cast<size_t>(x);
                if (!visit[k]) continue;
                count = 0;
                if (x + 1 < width && y + 1 < rows) cells[count++] = {k, 0};
                if (x > 0 && y + 1 < rows) cells[count++] = {k - 1, 1};
                if (x + 1 < width && y > 0) cells[count++] = {k - w, 2};
                if (x > 0 && y > 0) cells[count++] = {k - w - 1, 3};
                for (int c = 0; c < 3; ++c) {
                    if (!movable[k * 3 + c]) continue;
                    const float up = change(k, c, step), down = change(k, c, -step);
                    if (!(std::min(up, down) < 0)) continue;
                    const float delta = up < down ? step : -step;
                    const float best = std::min(up, down);
                    move(k, c, change(k, c, 2 * delta) < best ? 2 * delta : delta);
                    moved = true;
                    for (int32_t dy = -1; dy <= 1; ++dy) {
                        for (int32_t dx = -1; dx <= 1; ++dx) {
                            if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < rows) {
                                again[static_cast<size_t>(y + dy) * w + static_cast<size_t>(x + dx)] = 1;
                            }
                        }
                    }
                }
            }
        }
        if (!moved) break;
        std::swap(visit, again);
    }
}

}  // namespace

void fitTexels(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band,
               float limit, std::vector<float>& texels) {
    if (width < 2 || rows < 2 || perTexel < 1) return;
    Solver solver(width, rows);
    for (const Point& p : fitPoints(width, rows, perTexel, fine, band)) solver.add(p);
    const std::vector<float> held = texels;
    solver.solve(held, limit, texels);
}

void fitMedianTexels(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band,
                     float limit, float step, std::vector<float>* channels[3]) {
    if (width < 2 || rows < 2 || perTexel < 1) return;
    const std::vector<Point> points = fitPoints(width, rows, perTexel, fine, band);
    const std::vector<float> held[3] = {*channels[0], *channels[1], *channels[2]};
    const size_t w = static_cast<size_t>(width);
    for (int round = 0; round < kMedianRounds; ++round) {
        Solver solvers[3] = {Solver(width, rows), Solver(width, rows), Solver(width, rows)};
        for (const Point& p : points) {
            const float b[3] = {blend(*channels[0], p, w), blend(*channels[1], p, w), blend(*channels[2], p, w)};
            const float m = median3(b);
            for (int c = 0; c < 3; ++c) {
                if (std::fabs(b[c] - m) <= kTie) solvers[c].add(p);
            }
        }
        for (int c = 0; c < 3; ++c) solvers[c].solve(held[c], limit, *channels[c]);
    }
    if (step > 0) settleOnBytes(width, rows, points, held, limit, step, band / 2, channels);
}

bool markMisdrawn(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band,
                  const std::vector<float>* const channels[3], std::vector<uint8_t>& marks) {
    if (width < 2 || rows < 2 || perTexel < 1) return false;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows), w = static_cast<size_t>(width);
    // A cell whose twelve values are all of one side draws that side only.
    std::vector<float> lowest(n), highest(n);
    for (size_t k = 0; k < n; ++k) {
        const float a = (*channels[0])[k], b = (*channels[1])[k], c = (*channels[2])[k];
        lowest[k] = std::min({a, b, c});
        highest[k] = std::max({a, b, c});
    }
    bool marked = false;
    visitPoints(width, rows, perTexel, fine, band, false, [&](const Point& pt) {
        const float d = pt.distance;
        const size_t corner[4] = {pt.texel, pt.texel + 1, pt.texel + w, pt.texel + w + 1};
        if (d > 0 ? std::min({lowest[corner[0]], lowest[corner[1]], lowest[corner[2]], lowest[corner[3]]}) > 0
                  : std::max({highest[corner[0]], highest[corner[1]], highest[corner[2]], highest[corner[3]]}) < 0) {
            return;
        }
        const float b[3] = {blend(*channels[0], pt, w), blend(*channels[1], pt, w), blend(*channels[2], pt, w)};
        const float m = median3(b);
        if (d > 0 ? m > 0 : m < 0) return;
        for (size_t t : corner) {
            if (!marks[t]) marks[t] = 1, marked = true;
        }
    });
    return marked;
}
