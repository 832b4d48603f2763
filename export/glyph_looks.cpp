// Outlines from FreeType's stroker, shadows, gradient fills, colour glyphs
// and their layering into one RGBA picture per glyph.
//
// Sections: coverage layers; shadow blur; strike scaling; layering;
// loading and rendering.
#include "export/glyph_looks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "raster/glyph_reader.h"

// ---- coverage layers ----

uint8_t CoverageLayer::at(int32_t x, int32_t y) const {
    const int32_t cx = x - left, cy = y + top;
    if (cx < 0 || cy < 0 || cx >= width || cy >= rows) return 0;
    return a[static_cast<size_t>(cy) * static_cast<size_t>(width) + static_cast<size_t>(cx)];
}

namespace {

// The region within `width` pixels of any covered pixel, for glyphs that
// have no outline to stroke (bitmap and colour glyphs): each pixel takes
// the largest coverage of a pixel whose centre lies within a disc of
// radius width + 1/2 around its own, faded over the last pixel.
CoverageLayer dilate(const CoverageLayer& src, int32_t width) {
    CoverageLayer out;
    out.left = src.left - width;
    out.top = src.top + width;
    out.width = src.width + 2 * width;
    out.rows = src.rows + 2 * width;
    out.a.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
    const double reach = width + 0.5;
    for (int32_t sy = 0; sy < src.rows; ++sy) {
        for (int32_t sx = 0; sx < src.width; ++sx) {
            const uint8_t v = src.a[static_cast<size_t>(sy) * static_cast<size_t>(src.width) + static_cast<size_t>(sx)];
            if (v == 0) continue;
            for (int32_t dy = -width - 1; dy <= width + 1; ++dy) {
                for (int32_t dx = -width - 1; dx <= width + 1; ++dx) {
                    const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                    const double k = std::clamp(reach + 0.5 - d, 0.0, 1.0);
                    if (k <= 0) continue;
                    const int32_t ox = sx + width + dx, oy = sy + width + dy;
                    if (ox < 0 || oy < 0 || ox >= out.width || oy >= out.rows) continue;
                    uint8_t& o = out.a[static_cast<size_t>(oy) * static_cast<size_t>(out.width) + static_cast<size_t>(ox)];
                    o = std::max<uint8_t>(o, static_cast<uint8_t>(std::nearbyint(v * k)));
                }
            }
        }
    }
    return out;
}

}  // namespace

// ---- shadow blur ----

namespace {

// One pass of the blur over n outputs: out[x] is the sum over taps j of
// weight[j] * tap(j, x), where tap(j, x) = in[x + j * stride]. The weights
// are symmetric, so taps k and 2 mid - k are added before weighting. Eight
// outputs are summed in registers at a time, each in the same order as the
// rest.
void blurPass(float* __restrict out, const float* __restrict in, size_t stride, const float* weight, size_t mid,
              size_t n) {
    const size_t b2 = 2 * mid;
    const float wm = weight[mid];
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        float acc[8];
        const float* m = in + x + mid * stride;
        for (int i = 0; i < 8; ++i) acc[i] = wm * m[i];
        for (size_t k = 0; k < mid; ++k) {
            const float* a = in + x + (b2 - k) * stride;
            const float* b = in + x + k * stride;
            const float wk = weight[k];
            for (int i = 0; i < 8; ++i) acc[i] += wk * (a[i] + b[i]);
        }
        for (int i = 0; i < 8; ++i) out[x + i] = acc[i];
    }
    for (; x < n; ++x) {
        float acc = wm * in[x + mid * stride];
        for (size_t k = 0; k < mid; ++k) acc += weight[k] * (in[x + (b2 - k) * stride] + in[x + k * stride]);
        out[x] = acc;
    }
}

}  // namespace

CoverageLayer shadowOf(const CoverageLayer& source, int32_t dx, int32_t dy, int32_t blur) {
    CoverageLayer out;
    if (source.a.empty()) return out;  // nothing casts a shadow
    out.left = source.left + dx - blur;
    out.top = source.top - dy + blur;
    out.width = source.width + 2 * blur;
    out.rows = source.rows + 2 * blur;
    if (blur == 0) {
        out.a = source.a;
        return out;
    }
    const size_t w = static_cast<size_t>(out.width), h = static_cast<size_t>(out.rows);
    out.a.resize(w * h);
    // Weights of taps -blur..blur summing to 1. Single precision keeps each
    // sum of at most 255 within a thousandth of a level of the exact one,
    // and four pixels go in one instruction.
    const double sigma = blur / 3.0;
    std::vector<double> g(static_cast<size_t>(2 * blur + 1));
    double sum = 0;
    for (int32_t k = -blur; k <= blur; ++k) sum += g[static_cast<size_t>(k + blur)] = std::exp(-(k * k) / (2 * sigma * sigma));
    std::vector<float> weight(g.size());
    for (size_t k = 0; k < g.size(); ++k) weight[k] = static_cast<float>(g[k] / sum);

    // Rows first, then columns. Output column x takes source columns
    // x - 2 blur .. x, so the source is padded by 2 blur zeros on each side
    // (and the rows by as many zero rows) and the loops need no bounds.
    // Both passes run over a row widened to whole eights, the extra
    // outputs (of zeros) left unused, so that no output is summed one at a
    // time.
    const size_t b2 = static_cast<size_t>(2 * blur), mid = static_cast<size_t>(blur);
    const size_t sw = static_cast<size_t>(source.width), sh = static_cast<size_t>(source.rows);
    const size_t wide = (w + 7) / 8 * 8;
    std::vector<float> padded(wide + b2, 0.0f);
    std::vector<float> across((sh + 2 * b2) * wide, 0.0f);
    for (size_t y = 0; y < sh; ++y) {
        const uint8_t* src = source.a.data() + y * sw;
        for (size_t x = 0; x < sw; ++x) padded[b2 + x] = src[x];
        // padded[x + j] is tap j of output column x.
        blurPass(across.data() + (y + b2) * wide, padded.data(), 1, weight.data(), mid, wide);
    }
    std::vector<float> acc(wide);
    for (size_t y = 0; y < h; ++y) {
        // across[(y + j) * wide + x] is tap j of output row y.
        blurPass(acc.data(), across.data() + y * wide, wide, weight.data(), mid, wide);
        // Rounded to nearest; the sum is never negative.
        uint8_t* o = out.a.data() + y * w;
        for (size_t x = 0; x < w; ++x) o[x] = static_cast<uint8_t>(std::min(acc[x] + 0.5f, 255.0f));
    }
    return out;
}

// ---- strike scaling ----

void scaleDownRgba(const std::vector<uint8_t>& src, int32_t width, int32_t rows, int32_t left, int32_t top,
                   double factor, LookedGlyph& out) {
    // The source spans [left, left + width) x [-top, -top + rows) in its
    // pixels; the target pixel grid covers that span times factor.
    const double x0 = left * factor, x1 = (left + width) * factor;
    const double y0 = -top * factor, y1 = (-top + rows) * factor;
    const int32_t tx0 = static_cast<int32_t>(std::floor(x0)), tx1 = static_cast<int32_t>(std::ceil(x1));
    const int32_t ty0 = static_cast<int32_t>(std::floor(y0)), ty1 = static_cast<int32_t>(std::ceil(y1));
    out.left = tx0;
    out.top = -ty0;
    out.width = width > 0 && rows > 0 ? tx1 - tx0 : 0;
    out.rows = width > 0 && rows > 0 ? ty1 - ty0 : 0;
    out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows) * 4, 0);
    const double inv = 1.0 / factor;
    // The footprint of each target column and row in source pixels: the
    // first source pixel and the share of each it covers, the same for
    // every pixel of that column or row.
    struct Footprint {
        int32_t first = 0;
        std::vector<double> shares;
    };
    auto footprints = [inv](int32_t count, int32_t start, double offset, int32_t size) {
        std::vector<Footprint> f(static_cast<size_t>(std::max(0, count)));
        for (int32_t t = 0; t < count; ++t) {
            const double f0 = ((start + t) * inv) + offset, f1 = f0 + inv;
            Footprint& fp = f[static_cast<size_t>(t)];
            fp.first = std::max(0, static_cast<int32_t>(std::floor(f0)));
            for (int32_t s = fp.first; s < std::min(size, static_cast<int32_t>(std::ceil(f1))); ++s) {
                fp.shares.push_back(std::min<double>(s + 1, f1) - std::max<double>(s, f0));
            }
        }
        return f;
    };
    const std::vector<Footprint> across = footprints(out.width, tx0, -left, width);
    const std::vector<Footprint> down = footprints(out.rows, ty0, top, rows);
    for (int32_t ty = 0; ty < out.rows; ++ty) {
        const Footprint& fy = down[static_cast<size_t>(ty)];
        for (int32_t tx = 0; tx < out.width; ++tx) {
            const Footprint& fx = across[static_cast<size_t>(tx)];
            double acc[4] = {0, 0, 0, 0};
            for (size_t j = 0; j < fy.shares.size(); ++j) {
                const double wy = fy.shares[j];
                const int32_t sy = fy.first + static_cast<int32_t>(j);
                for (size_t i = 0; i < fx.shares.size(); ++i) {
                    const double wgt = wy * fx.shares[i];
                    const int32_t sx = fx.first + static_cast<int32_t>(i);
                    const uint8_t* p = src.data() + (static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 4;
                    const double a = p[3] * wgt;
                    acc[0] += p[0] * a;
                    acc[1] += p[1] * a;
                    acc[2] += p[2] * a;
                    acc[3] += a;
                }
            }
            uint8_t* o = out.rgba.data() + (static_cast<size_t>(ty) * static_cast<size_t>(out.width) + static_cast<size_t>(tx)) * 4;
            const double area = inv * inv;
            const double alpha = acc[3] / area;
            o[3] = static_cast<uint8_t>(std::clamp(std::nearbyint(alpha), 0.0, 255.0));
            for (int c = 0; c < 3 && acc[3] > 0; ++c) {
                o[c] = static_cast<uint8_t>(std::clamp(std::nearbyint(acc[c] / acc[3]), 0.0, 255.0));
            }
        }
    }
}

namespace {

// ---- layering ----

struct Colour {
    uint32_t r, g, b, a;
};
Colour colourOf(uint32_t rrggbbaa) {
    return Colour{rrggbbaa >> 24 & 255, rrggbbaa >> 16 & 255, rrggbbaa >> 8 & 255, rrggbbaa & 255};
}

// Source-over of colour (r, g, b) with alpha a onto the straight pixel
// (dr, dg, db, da). On an opaque pixel this is (c a + d (255 - a) + 127) / 255
// per channel.
inline void over(uint32_t& dr, uint32_t& dg, uint32_t& db, uint32_t& da, uint32_t r, uint32_t g, uint32_t b,
                 uint32_t a) {
    // No alpha keeps the pixel, full alpha or a clear pixel takes the
    // colour: chosen without a branch, only a true blend branches.
    if (a == 0 || a == 255 || da == 0) {
        const bool on = a != 0;
        dr = on ? r : dr, dg = on ? g : dg, db = on ? b : db, da = on ? a : da;
        return;
    }
    const uint32_t weight = da * (255 - a);  // the pixel below's share, times 255
    const uint32_t mine = a * 255, total = mine + weight, half = total / 2;
    // One division for the three: each sum is below 2^24 and total below
    // 2^16, so multiplying by ceil(2^40 / total) and dropping 40 bits is
    // the exact quotient.
    const uint64_t inverse = ((uint64_t{1} << 40) + total - 1) / total;
    dr = static_cast<uint32_t>((uint64_t{r * mine + dr * weight + half} * inverse) >> 40);
    dg = static_cast<uint32_t>((uint64_t{g * mine + dg * weight + half} * inverse) >> 40);
    db = static_cast<uint32_t>((uint64_t{b * mine + db * weight + half} * inverse) >> 40);
    da = a + (weight + 127) / 255;
}

uint32_t scaleAlpha(uint32_t colourAlpha, uint32_t coverage) { return (colourAlpha * coverage + 127) / 255; }

// The fill colour of the pixel row lineY rows below the line's top.
Colour fillAt(const GlyphLooks& looks, int32_t lineY) {
    if (!looks.gradient) return colourOf(looks.fill);
    const Colour top = colourOf(looks.gradientTop), bottom = colourOf(looks.gradientBottom);
    const double span = std::max(1, looks.lineBottom);
    const double t = std::clamp((lineY + 0.5) / span, 0.0, 1.0);
    auto mix = [t](uint32_t a, uint32_t b) {
        return static_cast<uint32_t>(std::nearbyint(a + (static_cast<double>(b) - a) * t));
    };
    return Colour{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
}

// A layer's coverage in a zeroed box of width x rows whose top-left pixel is
// (x0, y0) in picture coordinates (x right, y down from the baseline).
std::vector<uint8_t> placed(const CoverageLayer& layer, int32_t x0, int32_t y0, int32_t width, int32_t rows) {
    std::vector<uint8_t> box(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
    for (int32_t r = 0; r < layer.rows && layer.width > 0; ++r) {
        std::memcpy(box.data() + static_cast<size_t>(r - layer.top - y0) * static_cast<size_t>(width) +
                        static_cast<size_t>(layer.left - x0),
                    layer.a.data() + static_cast<size_t>(r) * static_cast<size_t>(layer.width),
                    static_cast<size_t>(layer.width));
    }
    return box;
}

// The glyph layer: coverage with the fill, or a colour picture.
struct GlyphLayer {
    CoverageLayer coverage;      // the glyph's alpha (colour pictures too)
    const LookedGlyph* picture;  // colour glyphs, else null
};

// A layer's alpha for each coverage 0..255: its colour's alpha scaled by
// the coverage; monochrome, all or nothing, the layer being there where
// both its coverage and its colour's alpha are at least half.
void alphaTable(uint32_t colourAlpha, bool mono, uint8_t table[256]) {
    for (uint32_t c = 0; c < 256; ++c) {
        table[c] = static_cast<uint8_t>(mono ? (c >= 128 && colourAlpha >= 128 ? 255 : 0) : scaleAlpha(colourAlpha, c));
    }
}

// One row of the picture's layers, each laid into the picture's box.
struct RowLayers {
    const uint8_t* shadow;   // coverage
    const uint8_t* outline;  // coverage
    const uint8_t* glyph;    // coverage, or a colour glyph's straight RGBA
    Colour sc, oc, fill;
    const uint8_t *shadowAlpha, *outlineAlpha, *glyphAlpha;  // alphaTable of each
    bool pictureBelow;       // a clear pixel takes the colour glyph's colour
};

// The layers of one row composed over clear, layer by layer; one loop for
// each set of layers, so that the pixel loop tests none of them.
// over() onto a pixel of alpha 0: the layer's colour where it has any
// alpha, else the pixel as it is, chosen without a branch.
inline void overClear(uint32_t& dr, uint32_t& dg, uint32_t& db, uint32_t& da, uint32_t r, uint32_t g, uint32_t b,
                      uint32_t a) {
    const bool on = a != 0;
    dr = on ? r : dr, dg = on ? g : dg, db = on ? b : db;
    da = a;
}

// The layers of one row composed over clear, layer by layer; one loop for
// each set of layers, so that the pixel loop tests none of them. Clear:
// the pixel below every layer has alpha 0, so the lowest layer is chosen
// rather than blended.
template <bool Shadow, bool Outline, bool Picture, bool Clear>
void composeRow(uint8_t* __restrict out, size_t width, const uint8_t clear[4], const RowLayers& l) {
    // Everything in locals: the byte stores below could alias l.
    const uint8_t* __restrict shadow = l.shadow;
    const uint8_t* __restrict outline = l.outline;
    const uint8_t* __restrict glyph = l.glyph;
    const uint8_t* __restrict shadowAlpha = l.shadowAlpha;
    const uint8_t* __restrict outlineAlpha = l.outlineAlpha;
    const uint8_t* __restrict glyphAlpha = l.glyphAlpha;
    const Colour sc = l.sc, oc = l.oc, fill = l.fill;
    const bool pictureBelow = l.pictureBelow;
    const uint32_t cr = clear[0], cg = clear[1], cb = clear[2], ca = clear[3];
    for (size_t x = 0; x < width; ++x) {
        uint32_t r = cr, g = cg, b = cb, a = ca;
        if (Shadow) {
            if (Clear) overClear(r, g, b, a, sc.r, sc.g, sc.b, shadowAlpha[shadow[x]]);
            else over(r, g, b, a, sc.r, sc.g, sc.b, shadowAlpha[shadow[x]]);
        }
        if (Outline) {
            if (Clear && !Shadow) overClear(r, g, b, a, oc.r, oc.g, oc.b, outlineAlpha[outline[x]]);
            else over(r, g, b, a, oc.r, oc.g, oc.b, outlineAlpha[outline[x]]);
        }
        if (Picture) {
            const uint8_t* p = glyph + x * 4;
            if (pictureBelow && a == 0) r = p[0], g = p[1], b = p[2];
            over(r, g, b, a, p[0], p[1], p[2], glyphAlpha[p[3]]);
        } else if (Clear && !Shadow && !Outline) {
            overClear(r, g, b, a, fill.r, fill.g, fill.b, glyphAlpha[glyph[x]]);
        } else {
            over(r, g, b, a, fill.r, fill.g, fill.b, glyphAlpha[glyph[x]]);
        }
        out[x * 4] = static_cast<uint8_t>(r), out[x * 4 + 1] = static_cast<uint8_t>(g);
        out[x * 4 + 2] = static_cast<uint8_t>(b), out[x * 4 + 3] = static_cast<uint8_t>(a);
    }
}

using RowComposer = void (*)(uint8_t*, size_t, const uint8_t[4], const RowLayers&);

template <bool Shadow, bool Outline, bool Picture>
RowComposer composerOf(bool clear) {
    return clear ? composeRow<Shadow, Outline, Picture, true> : composeRow<Shadow, Outline, Picture, false>;
}

RowComposer composerFor(bool shadow, bool outline, bool picture, bool clear) {
    static constexpr RowComposer (*kComposers[8])(bool) = {
        composerOf<false, false, false>, composerOf<false, false, true>, composerOf<false, true, false>,
        composerOf<false, true, true>,   composerOf<true, false, false>, composerOf<true, false, true>,
        composerOf<true, true, false>,   composerOf<true, true, true>,
    };
    return kComposers[(shadow ? 4 : 0) + (outline ? 2 : 0) + (picture ? 1 : 0)](clear);
}

// An outline under a fill of one colour, with no shadow: every pixel is
// the same function of its two coverages. Each pair is composed once per
// thread and look, through the same row composer, and looked up after
// that.
class OutlinePairs {
public:
    // Takes the look of layers (its colours and alpha tables) over clear;
    // what was composed under another look is forgotten.
    void use(const uint8_t clear[4], const RowLayers& layers, bool opaque) {
        uint8_t key[kKey];
        std::memcpy(key, clear, 4);
        const uint32_t colours[8] = {layers.oc.r,   layers.oc.g,   layers.oc.b,   layers.oc.a,
                                     layers.fill.r, layers.fill.g, layers.fill.b, layers.fill.a};
        for (size_t k = 0; k < 8; ++k) key[4 + k] = static_cast<uint8_t>(colours[k]);
        std::memcpy(key + 12, layers.outlineAlpha, 256);
        std::memcpy(key + 268, layers.glyphAlpha, 256);
        key[kKey - 1] = static_cast<uint8_t>(opaque);
        if (pixels_.empty()) {
            pixels_.resize(256 * 256 * 4);
            made_.resize(256 * 256 / 64);
        } else if (std::memcmp(key, key_, kKey) == 0) {
            return;
        }
        std::memcpy(key_, key, kKey);
        std::fill(made_.begin(), made_.end(), 0);
        std::memcpy(clear_, clear, 4);
        layers_ = layers;
        std::memcpy(outlineAlpha_, layers.outlineAlpha, 256);
        std::memcpy(glyphAlpha_, layers.glyphAlpha, 256);
        layers_.outlineAlpha = outlineAlpha_;
        layers_.glyphAlpha = glyphAlpha_;
        compose_ = composerFor(false, true, false, !opaque);
    }
    // One row of the picture from the outline's and the glyph's coverage.
    void composeRow(uint8_t* __restrict out, size_t width, const uint8_t* outline, const uint8_t* glyph) {
        for (size_t x = 0; x < width; ++x) {
            const size_t pair = static_cast<size_t>(outline[x]) << 8 | glyph[x];
            uint64_t& made = made_[pair / 64];
            const uint64_t bit = uint64_t{1} << (pair % 64);
            if ((made & bit) == 0) {
                layers_.outline = outline + x;
                layers_.glyph = glyph + x;
                compose_(pixels_.data() + pair * 4, 1, clear_, layers_);
                made |= bit;
            }
            std::memcpy(out + x * 4, pixels_.data() + pair * 4, 4);
        }
    }

private:
    static constexpr size_t kKey = 12 + 2 * 256 + 1;  // clear, colours, alpha tables, opaque
    uint8_t key_[kKey] = {};
    uint8_t clear_[4] = {};
    RowLayers layers_{};
    uint8_t outlineAlpha_[256] = {}, glyphAlpha_[256] = {};
    RowComposer compose_ = nullptr;
    std::vector<uint8_t> pixels_;  // R, G, B, A of pair outline * 256 + glyph
    std::vector<uint64_t> made_;   // a bit for each pair composed
};

void composite(const GlyphLayer& glyph, const CoverageLayer* outline, const CoverageLayer* shadow,
               const GlyphLooks& looks, LookedGlyph& out) {
    const CoverageLayer& g = glyph.coverage;
    // The picture is the box around every layer that has pixels.
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool any = false;
    for (const CoverageLayer* l : {&g, outline, shadow}) {
        if (l == nullptr || l->a.empty()) continue;
        x0 = any ? std::min(x0, l->left) : l->left;
        x1 = any ? std::max(x1, l->left + l->width) : l->left + l->width;
        y0 = any ? std::min(y0, -l->top) : -l->top;
        y1 = any ? std::max(y1, -l->top + l->rows) : -l->top + l->rows;
        any = true;
    }
    out.left = any ? x0 : g.left;
    out.top = any ? -y0 : g.top;
    out.width = x1 - x0;
    out.rows = y1 - y0;
    out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows) * 4, 0);
    if (out.width <= 0 || out.rows <= 0) return;
    const uint32_t bg = looks.background;
    const size_t w = static_cast<size_t>(out.width);
    // Each layer laid into the picture's box, so that the loop below reads
    // one index for all of them.
    const std::vector<uint8_t> gA = placed(g, x0, y0, out.width, out.rows);
    // The outline is read where it lies when it spans the whole box, as a
    // stroke does unless a shadow reaches past it; else it is laid into the
    // box as the other layers are.
    const bool outlineIsBox = outline != nullptr && outline->left == x0 && outline->top == -y0 &&
                              outline->width == out.width && outline->rows == out.rows;
    const std::vector<uint8_t> oA =
        outline != nullptr && !outlineIsBox ? placed(*outline, x0, y0, out.width, out.rows) : std::vector<uint8_t>();
    const uint8_t* const oBox = outlineIsBox ? outline->a.data() : oA.empty() ? nullptr : oA.data();
    const std::vector<uint8_t> sA = shadow != nullptr ? placed(*shadow, x0, y0, out.width, out.rows) : std::vector<uint8_t>();
    std::vector<uint8_t> pRgba;  // a colour glyph's pixels in the box
    if (glyph.picture != nullptr) {
        const LookedGlyph& p = *glyph.picture;
        pRgba.assign(w * static_cast<size_t>(out.rows) * 4, 0);
        for (int32_t py = 0; py < p.rows; ++py) {
            if (p.width <= 0) break;
            std::memcpy(pRgba.data() + (static_cast<size_t>(py - p.top - y0) * w + static_cast<size_t>(p.left - x0)) * 4,
                        p.rgba.data() + static_cast<size_t>(py) * static_cast<size_t>(p.width) * 4,
                        static_cast<size_t>(p.width) * 4);
        }
    }
    RowLayers layers{};
    layers.sc = colourOf(looks.shadowColour);
    layers.oc = colourOf(looks.outlineColour);
    uint8_t shadowAlpha[256], outlineAlpha[256], glyphAlpha[256];
    alphaTable(layers.sc.a, looks.mono, shadowAlpha);
    alphaTable(layers.oc.a, looks.mono, outlineAlpha);
    layers.shadowAlpha = shadowAlpha;
    layers.outlineAlpha = outlineAlpha;
    layers.glyphAlpha = glyphAlpha;
    layers.pictureBelow = glyph.picture != nullptr && !looks.opaque && outline == nullptr;
    const RowComposer compose =
        composerFor(shadow != nullptr, outline != nullptr, glyph.picture != nullptr, !looks.opaque);
    uint32_t glyphTable = 256;  // the colour alpha glyphAlpha holds, none yet
    static thread_local OutlinePairs outlinePairs;
    OutlinePairs* const pairs =
        shadow == nullptr && outline != nullptr && glyph.picture == nullptr && !looks.gradient ? &outlinePairs : nullptr;
    for (int32_t y = y0; y < y1; ++y) {
        const Colour fill = fillAt(looks, looks.base + y);
        // A colour glyph brings its own alpha; a gradient's changes by row.
        const uint32_t glyphColourAlpha = glyph.picture != nullptr ? 255 : fill.a;
        if (glyphColourAlpha != glyphTable) alphaTable(glyphTable = glyphColourAlpha, looks.mono, glyphAlpha);
        // What lies below every layer: the background, or a clear pixel of
        // the nearest layer's colour.
        uint8_t clear[4] = {static_cast<uint8_t>(fill.r), static_cast<uint8_t>(fill.g), static_cast<uint8_t>(fill.b), 0};
        if (looks.opaque) {
            clear[0] = static_cast<uint8_t>(bg >> 16), clear[1] = static_cast<uint8_t>(bg >> 8), clear[2] = static_cast<uint8_t>(bg);
            clear[3] = 255;
        } else if (outline != nullptr) {
            clear[0] = static_cast<uint8_t>(layers.oc.r), clear[1] = static_cast<uint8_t>(layers.oc.g);
            clear[2] = static_cast<uint8_t>(layers.oc.b);
        }
        const size_t row = static_cast<size_t>(y - y0) * w;
        layers.fill = fill;
        layers.shadow = sA.empty() ? nullptr : sA.data() + row;
        layers.outline = oBox == nullptr ? nullptr : oBox + row;
        layers.glyph = glyph.picture != nullptr ? pRgba.data() + row * 4 : gA.data() + row;
        if (pairs != nullptr) {
            if (y == y0) pairs->use(clear, layers, looks.opaque);
            pairs->composeRow(out.rgba.data() + row * 4, w, layers.outline, layers.glyph);
        } else {
            compose(out.rgba.data() + row * 4, w, clear, layers);
        }
    }
}

// The coverage the shadow is cast from: the glyph and its outline together.
CoverageLayer unionOf(const CoverageLayer& glyph, const CoverageLayer* outline) {
    if (outline == nullptr) return glyph;
    CoverageLayer u = *outline;
    for (int32_t y = 0; y < u.rows; ++y) {
        for (int32_t x = 0; x < u.width; ++x) {
            uint8_t& o = u.a[static_cast<size_t>(y) * static_cast<size_t>(u.width) + static_cast<size_t>(x)];
            const uint32_t gv = glyph.at(u.left + x, y - u.top);
            o = static_cast<uint8_t>(gv + (o * (255 - gv) + 127) / 255);
        }
    }
    // Glyph pixels outside the outline's box (none for a real stroke).
    return u;
}

// ---- loading and rendering ----

// Straight RGBA of the glyph reader's colour pixels (B, G, R, A
// premultiplied).
void straightOf(const GlyphImage& image, LookedGlyph& out) {
    // straight[a][c]: premultiplied channel c at alpha a made straight,
    // rounded, once for every pair instead of a division a channel.
    static const std::vector<uint8_t> straight = [] {
        std::vector<uint8_t> t(256 * 256, 0);
        for (uint32_t a = 1; a < 256; ++a) {
            for (uint32_t c = 0; c < 256; ++c) t[a * 256 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
        }
        return t;
    }();
    out.width = image.width;
    out.rows = image.rows;
    out.left = image.left;
    out.top = image.top;
    out.rgba.resize(image.pixels.size());
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const uint8_t* s = &image.pixels[i];
        uint8_t* p = &out.rgba[i];
        const uint32_t a = s[3], b = s[0], g = s[1], r = s[2];
        p[3] = static_cast<uint8_t>(a);
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        const uint8_t* row = straight.data() + a * 256;
        p[0] = row[r], p[1] = row[g], p[2] = row[b];
    }
}

// A coverage plane of the glyph reader as a layer.
CoverageLayer layerOf(GlyphPlane& plane) {
    CoverageLayer l;
    l.left = plane.left;
    l.top = plane.top;
    l.width = plane.width;
    l.rows = plane.rows;
    l.a = std::move(plane.coverage);
    return l;
}

// The alpha of a colour picture as a coverage layer.
CoverageLayer alphaOf(const LookedGlyph& p) {
    CoverageLayer l;
    l.left = p.left;
    l.top = p.top;
    l.width = p.width;
    l.rows = p.rows;
    l.a.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.rows));
    for (size_t i = 0; i < l.a.size(); ++i) l.a[i] = p.rgba[i * 4 + 3];
    return l;
}

}  // namespace

bool renderLookedGlyph(FT_Face face, FT_UInt index, bool colour, double strikeScale, const GlyphLooks& looks,
                       LookedGlyph& out, std::string& error) {
    out = LookedGlyph();
    // Colour glyphs keep their layers' colours, so they are not rendered
    // monochrome and their outline follows their alpha.
    GlyphRequest request;
    request.mode = looks.mono && !colour ? GlyphMode::Mono : GlyphMode::Coverage;
    request.colour = colour;
    request.stroke = colour ? 0 : looks.outline;
    GlyphImage image;
    FT_Error refusal = 0;
    if (!readGlyph(face, index, request, image, &refusal)) {
        // Running out of memory is no fault of the glyph.
        if (refusal == FT_Err_Out_Of_Memory) throw std::bad_alloc();
        error = colour            ? "its colour glyph is refused by FreeType"
                : refusal != 0    ? std::string("FreeType cannot render it: ") + freetypeErrorText(refusal)
                                  : "FreeType gives it as a bitmap the export cannot read";
        return false;
    }
    GlyphLayer glyph{CoverageLayer(), nullptr};
    LookedGlyph picture;
    if (image.bytesPerPixel == 4) {
        straightOf(image, picture);
        if (strikeScale != 1.0) {
            LookedGlyph scaled;
            scaleDownRgba(picture.rgba, picture.width, picture.rows, picture.left, picture.top, strikeScale, scaled);
            picture = std::move(scaled);
        }
        glyph.picture = &picture;
        glyph.coverage = alphaOf(picture);
    } else {
        GlyphPlane plane{image.width, image.rows, image.left, image.top, std::move(image.pixels)};
        glyph.coverage = layerOf(plane);
    }
    const bool withOutline = looks.outline > 0;
    CoverageLayer outline;
    if (image.stroked) {
        outline = layerOf(image.stroke);
    } else if (withOutline) {
        outline = dilate(glyph.coverage, looks.outline);
    }
    CoverageLayer shadow;
    if (looks.shadow) {
        shadow = shadowOf(unionOf(glyph.coverage, withOutline ? &outline : nullptr), looks.shadowDx, looks.shadowDy,
                          looks.shadowBlur);
    }
    composite(glyph, withOutline ? &outline : nullptr, looks.shadow ? &shadow : nullptr, looks, out);
    out.advance = strikeScale != 1.0 ? static_cast<int64_t>(std::nearbyint(image.advance * strikeScale)) : image.advance;
    return true;
}
