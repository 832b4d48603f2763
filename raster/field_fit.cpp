// The least-squares fit of texel values: normal equations over each
// texel's 3 x 3 neighbourhood (the texels one bilinear blend couples),
// solved by Gauss-Seidel sweeps in a fixed order. The median's fit
// assigns each point to the channels that are its median, solves, and
// assigns again.
#include "raster/field_fit.h"

#include <algorithm>
#include <cmath>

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
constexpr int kMedianRounds = 2;
// Channels within this of the median (pixels) at a point are its median.
constexpr float kTie = 1e-4f;

// A fit point inside the blended area: texel (i, j) at its top left, the
// weights of texels (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1).
struct Point {
    size_t texel = 0;
    float w[4] = {0, 0, 0, 0};
    float distance = 0;
};

// Point p's x is (p + 0.5) / perTexel; its blend is of texels i and
// i + 1 with i = floor(x - 0.5). The half texel at each border blends
// with whatever lies beyond and is left out.
std::vector<Point> fitPoints(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine,
                             float band) {
    std::vector<Point> points;
    const int32_t fineWidth = width * perTexel;
    const float step = 1.0f / static_cast<float>(perTexel);
    for (int32_t q = 0; q < rows * perTexel; ++q) {
        const float y = (static_cast<float>(q) + 0.5f) * step - 0.5f;
        const int32_t j = static_cast<int32_t>(std::floor(y));
        if (j < 0 || j + 1 >= rows) continue;
        const float fy = y - static_cast<float>(j);
        for (int32_t p = 0; p < fineWidth; ++p) {
            const float d = fine[static_cast<size_t>(q) * fineWidth + p];
            if (!(std::fabs(d) < band)) continue;
            const float x = (static_cast<float>(p) + 0.5f) * step - 0.5f;
            const int32_t i = static_cast<int32_t>(std::floor(x));
            if (i < 0 || i + 1 >= width) continue;
            const float fx = x - static_cast<float>(i);
            Point pt;
            pt.texel = static_cast<size_t>(j) * width + static_cast<size_t>(i);
            pt.w[0] = (1 - fx) * (1 - fy);
            pt.w[1] = fx * (1 - fy);
            pt.w[2] = (1 - fx) * fy;
            pt.w[3] = fx * fy;
            pt.distance = d;
            points.push_back(pt);
        }
    }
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
        std::vector<uint8_t> touched(n, 0);
        for (size_t k = 0; k < n; ++k) {
            if (eq_[k].a[4] == 0 || !(std::fabs(held[k]) < limit)) continue;
            touched[k] = 1;
            eq_[k].a[4] += kHold;
            eq_[k].b += kHold * held[k];
        }
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            for (int32_t y = 0; y < rows_; ++y) {
                for (int32_t x = 0; x < width_; ++x) {
                    const size_t k = static_cast<size_t>(y) * width_ + x;
                    if (!touched[k]) continue;
                    const Equation& e = eq_[k];
                    float sum = e.b;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const float c = e.a[(dy + 1) * 3 + dx + 1];
                            if (c == 0 || (dx == 0 && dy == 0)) continue;
                            sum -= c * texels[static_cast<size_t>(y + dy) * width_ + static_cast<size_t>(x + dx)];
                        }
                    }
                    texels[k] = sum / e.a[4];
                }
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

// Sweeps of moving texels a byte up or down.
constexpr int kSettleSweeps = 4;

// Puts the fitted texels of the three channels on the byte grid: rounded
// to the nearest byte first, then, in sweeps over the texels in a fixed
// order, each channel of a texel is moved a byte up or down when that
// lowers the squared error of the median at the points it blends into
// (plus its hold), so that the bytes' rounding errors offset each other
// instead of shifting the drawn edge.
void settleOnBytes(int32_t width, int32_t rows, const std::vector<Point>& points, const std::vector<float> held[3],
                   float limit, float step, std::vector<float>* channels[3]) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows), w = static_cast<size_t>(width);
    // The points of each blended cell (named by its top left texel).
    std::vector<uint32_t> start(n + 1, 0), order(points.size());
    for (const Point& p : points) ++start[p.texel + 1];
    for (size_t k = 0; k < n; ++k) start[k + 1] += start[k];
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < points.size(); ++i) order[fill[points[i].texel]++] = static_cast<uint32_t>(i);
    }
    std::vector<uint8_t> movable(n * 3, 0);
    for (const Point& p : points) {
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
    std::vector<float> blends(points.size() * 3);
    for (size_t i = 0; i < points.size(); ++i) {
        for (int c = 0; c < 3; ++c) blends[i * 3 + c] = blend(*channels[c], points[i], w);
    }
    for (int sweep = 0; sweep < kSettleSweeps; ++sweep) {
        bool moved = false;
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(y) * w + static_cast<size_t>(x);
                for (int c = 0; c < 3; ++c) {
                    if (!movable[k * 3 + c]) continue;
                    float& v = (*channels[c])[k];
                    // Cells whose blend takes texel k, with its weight's index there.
                    struct Cell {
                        size_t cell;
                        int corner;
                    } cells[4];
                    int count = 0;
                    if (x + 1 < width && y + 1 < rows) cells[count++] = {k, 0};
                    if (x > 0 && y + 1 < rows) cells[count++] = {k - 1, 1};
                    if (x + 1 < width && y > 0) cells[count++] = {k - w, 2};
                    if (x > 0 && y > 0) cells[count++] = {k - w - 1, 3};
                    for (const float delta : {step, -step}) {
                        const float next = v + delta;
                        if (next < lowest || next > highest) continue;
                        const float h = held[c][k];
                        float change = kHold * ((next - h) * (next - h) - (v - h) * (v - h));
                        for (int e = 0; e < count; ++e) {
                            for (uint32_t i = start[cells[e].cell]; i < start[cells[e].cell + 1]; ++i) {
                                const Point& p = points[order[i]];
                                float b[3] = {blends[order[i] * 3], blends[order[i] * 3 + 1], blends[order[i] * 3 + 2]};
                                const float before = median3(b) - p.distance;
                                b[c] += p.w[cells[e].corner] * delta;
                                const float after = median3(b) - p.distance;
                                change += after * after - before * before;
                            }
                        }
                        if (!(change < 0)) continue;
                        v = next;
                        for (int e = 0; e < count; ++e) {
                            for (uint32_t i = start[cells[e].cell]; i < start[cells[e].cell + 1]; ++i) {
                                blends[order[i] * 3 + static_cast<size_t>(c)] += points[order[i]].w[cells[e].corner] * delta;
                            }
                        }
                        moved = true;
                        break;
                    }
                }
            }
        }
        if (!moved) break;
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
            const float m = std::max(std::min(b[0], b[1]), std::min(std::max(b[0], b[1]), b[2]));
            for (int c = 0; c < 3; ++c) {
                if (std::fabs(b[c] - m) <= kTie) solvers[c].add(p);
            }
        }
        for (int c = 0; c < 3; ++c) solvers[c].solve(held[c], limit, *channels[c]);
    }
    if (step > 0) settleOnBytes(width, rows, points, held, limit, step, channels);
}
