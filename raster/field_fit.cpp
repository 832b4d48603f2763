// The least-squares fit of texel values: normal equations over each
// texel's 3 x 3 neighbourhood (the texels one bilinear blend couples),
// solved by Gauss-Seidel sweeps in a fixed order.
#include "raster/field_fit.h"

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

}  // namespace

void fitTexels(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band,
               std::vector<float>& texels) {
    if (width < 2 || rows < 2 || perTexel < 1) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows);
    std::vector<Equation> eq(n);
    std::vector<uint8_t> touched(n, 0);
    const int32_t fineWidth = width * perTexel;
    const float step = 1.0f / static_cast<float>(perTexel);
    // Point p's x is (p + 0.5) / perTexel; its blend is of texels i and
    // i + 1 with i = floor(x - 0.5), the half texel at each border blends
    // with whatever lies beyond and is left out.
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
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            const int32_t ox[4] = {0, 1, 0, 1}, oy[4] = {0, 0, 1, 1};
            for (int s = 0; s < 4; ++s) {
                const size_t k = static_cast<size_t>(j + oy[s]) * width + static_cast<size_t>(i + ox[s]);
                Equation& e = eq[k];
                touched[k] = 1;
                e.b += w[s] * d;
                for (int t = 0; t < 4; ++t) e.a[(oy[t] - oy[s] + 1) * 3 + (ox[t] - ox[s] + 1)] += w[s] * w[t];
            }
        }
    }
    const std::vector<float> held = texels;
    for (size_t k = 0; k < n; ++k) {
        if (!touched[k]) continue;
        eq[k].a[4] += kHold;
        eq[k].b += kHold * held[k];
    }
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(y) * width + x;
                if (!touched[k]) continue;
                const Equation& e = eq[k];
                float sum = e.b;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        const float c = e.a[(dy + 1) * 3 + dx + 1];
                        if (c == 0) continue;
                        sum -= c * texels[static_cast<size_t>(y + dy) * width + static_cast<size_t>(x + dx)];
                    }
                }
                texels[k] = sum / e.a[4];
            }
        }
    }
}
