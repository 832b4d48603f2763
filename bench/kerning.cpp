// computeKerning for DejaVu Sans at 32 px against rendering the same
// characters once with FreeType (FT_Load_Char with FT_LOAD_RENDER on a face
// opened beforehand): 32..126, and Latin-1 plus Cyrillic (32..126, 160..255,
// 0x400..0x4FF). The kerning side is the whole call: reading the font,
// collecting the kerned glyphs, shaping. Arguments: the set (0 ASCII, 1
// Latin-1 plus Cyrillic) and the workers (0 = the machine's cores, at most
// 8). BM_KerningAgainstRender times both back to back in alternating order
// and reports ratio_median, the median of kerning time / render time.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <vector>

#include "export/kerning.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kPixels = 32;

std::vector<uint32_t> characters(int64_t set) {
    std::vector<uint32_t> out;
    auto add = [&](uint32_t a, uint32_t b) {
        for (uint32_t c = a; c <= b; ++c) out.push_back(c);
    };
    add(32, 126);
    if (set == 1) {
        add(160, 255);
        add(0x400, 0x4FF);
    }
    return out;
}

FT_Face face() {
    static FT_Face f = [] {
        FT_Library library = nullptr;
        FT_Face opened = nullptr;
        if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFont, 0, &opened) == 0)
            FT_Set_Pixel_Sizes(opened, 0, kPixels);
        return opened;
    }();
    return f;
}

void renderOnce(FT_Face f, const std::vector<uint32_t>& codes) {
    for (uint32_t c : codes) {
        FT_Load_Char(f, c, FT_LOAD_RENDER);
        benchmark::DoNotOptimize(f->glyph->bitmap.buffer);
    }
}

// False when the font gives no pairs: then nothing was measured.
bool kern(const KerningRequest& r) {
    const KerningResult k = computeKerning(kFont, r);
    benchmark::DoNotOptimize(k.pairs.data());
    return !k.pairs.empty();
}

KerningRequest request(const benchmark::State& state) {
    KerningRequest r;
    r.scale = kPixels * 64;
    r.codePoints = characters(state.range(0));
    r.workers = static_cast<int32_t>(state.range(1));
    return r;
}

void BM_Render(benchmark::State& state) {
    FT_Face f = face();
    if (f == nullptr) return state.SkipWithError("font not found");
    const std::vector<uint32_t> codes = characters(state.range(0));
    for (auto _ : state) renderOnce(f, codes);
}

void BM_Kerning(benchmark::State& state) {
    const KerningRequest r = request(state);
    for (auto _ : state)
        if (!kern(r)) return state.SkipWithError("no kerning pairs");
}

void BM_KerningAgainstRender(benchmark::State& state) {
    FT_Face f = face();
    if (f == nullptr) return state.SkipWithError("font not found");
    const KerningRequest r = request(state);
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    bool ok = true;
    for (auto _ : state) {
        double tRender = 0, tKern = 0;
        for (int half = 0; half < 2; ++half) {
            const auto t0 = Clock::now();
            if ((half == 0) == (ratios.size() % 2 == 0)) {
                renderOnce(f, r.codePoints);
                tRender = std::chrono::duration<double>(Clock::now() - t0).count();
            } else {
                ok = kern(r) && ok;
                tKern = std::chrono::duration<double>(Clock::now() - t0).count();
            }
        }
        if (tRender > 0) ratios.push_back(tKern / tRender);
    }
    if (!ok) return state.SkipWithError("no kerning pairs");
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

BENCHMARK(BM_Render)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kerning)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KerningAgainstRender)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
