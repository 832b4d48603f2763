// renderBitmapFont against a bare loop that makes two FT_Load_Char
// (FT_LOAD_RENDER) passes over the same face and range. A render makes one
// such pass and draws the sheet from the coverage it kept, so it must come
// in well below the loop. The ratio of the two, printed at the end, counts;
// run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// on a busy machine, and the fastest repetition of each is compared. The
// paired rows time both back to back and give the median of their ratios,
// which holds up best when neighbours on the machine come and go; the cold
// row does the same after other work has evicted the caches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "raster/rasteriser.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FT_Face face() {
    static FT_Face f = [] {
        FT_Library library = nullptr;
        FT_Face opened = nullptr;
        if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, kFont, 0, &opened);
        return opened;
    }();
    return f;
}

// One case: point size, first code, last code (the benchmark's arguments);
// 96 dpi, style 1, space 1.
struct Case {
    int32_t pointSize, first, last;
    explicit Case(const benchmark::State& state)
        : pointSize(static_cast<int32_t>(state.range(0))),
          first(static_cast<int32_t>(state.range(1))),
          last(static_cast<int32_t>(state.range(2))) {}
};

// The baseline: two bare FreeType passes over the range, and nothing else.
void bareLoads(FT_Face f, const Case& c) {
    FT_Set_Char_Size(f, 0, c.pointSize * 64, 96, 96);
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t code = c.first; code <= c.last; ++code) {
            FT_Load_Char(f, static_cast<FT_ULong>(code), FT_LOAD_RENDER);
            benchmark::DoNotOptimize(f->glyph->bitmap.buffer);
        }
    }
}

// False when the render fails or gives no sheet.
bool render(FT_Face f, const Case& c, BitmapFont& font) {
    RenderSettings s;
    s.pointSize = c.pointSize;
    s.firstChar = c.first;
    s.lastChar = c.last;
    const bool ok = renderBitmapFont(f, s, font) && font.sheet;
    benchmark::DoNotOptimize(font.sheetPixels);
    return ok;
}

void BM_BareLoads(benchmark::State& state) {
    FT_Face f = face();
    if (!f) return state.SkipWithError("font not found");
    const Case c(state);
    for (auto _ : state) bareLoads(f, c);
}

void BM_Render(benchmark::State& state) {
    FT_Face f = face();
    if (!f) return state.SkipWithError("font not found");
    const Case c(state);
    BitmapFont font;
    initFont(font);
    bool ok = true;
    for (auto _ : state) {
        if (!render(f, c, font)) {
            ok = false;
            break;
        }
    }
    state.counters["sheet_mpx"] = static_cast<double>(font.sheetWidth) * font.sheetHeight / 1e6;
    destroyFont(font);
    if (!ok) state.SkipWithError("render failed");
}

// Times bare and render back to back every iteration, in alternating order,
// and gives the per-pair ratios render / bare, sorted.
template <typename Bare, typename Render>
std::vector<double> pairedRatios(benchmark::State& state, Bare& timeBare, Render& timeRender) {
    std::vector<double> ratios;
    for (auto _ : state) {
        double tBare = 0, tRender = 0;
        if (ratios.size() % 2 == 0) {
            tBare = timeBare();
            tRender = timeRender();
        } else {
            tRender = timeRender();
            tBare = timeBare();
        }
        if (tBare > 0) ratios.push_back(tRender / tBare);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

// The two above, paired: every iteration times the bare loads and a render
// back to back (in alternating order), so both see the same state of a busy
// machine and its shared caches. ratio_median is the median of the per-pair
// ratios render / bare; the wall time is that of both halves.
void BM_RenderAgainstBare(benchmark::State& state) {
    FT_Face f = face();
    if (!f) return state.SkipWithError("font not found");
    const Case c(state);
    BitmapFont font;
    initFont(font);
    bool ok = true;
    auto timeBare = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        bareLoads(f, c);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    auto timeRender = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        ok = render(f, c, font) && ok;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const std::vector<double> ratios = pairedRatios(state, timeBare, timeRender);
    destroyFont(font);
    if (!ok) return state.SkipWithError("render failed");
    if (ratios.empty()) return;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

// Other work between rounds, as in a session (a packer's run, a save): 256
// MiB written and read back, far past every cache level, before each timed
// half, so that both start with cold caches and the sheet's memory is no
// longer in them.
void evictCaches() {
    static std::vector<uint64_t> other(size_t{256} << 17);  // 256 MiB of 8-byte words
    uint64_t sum = 0;
    for (size_t i = 0; i < other.size(); i += 8) other[i] = i;
    for (size_t i = 0; i < other.size(); i += 8) sum += other[i];
    benchmark::DoNotOptimize(sum);
}

// The faces the cold row renders, by its fourth argument.
const char* const kColdFonts[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSans-Bold.ttf",
                                  "DejaVuSansMono.ttf"};

FT_Face coldFace(int64_t index) {
    static std::map<int64_t, FT_Face> faces;
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face& f = faces[index];
    if (!f && index >= 0 && index < 4) {
        const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + kColdFonts[index];
        if (FT_New_Face(library, path.c_str(), 0, &f) != 0) f = nullptr;
    }
    return f;
}

// BM_RenderAgainstBare with the caches evicted before each half, for each
// of four faces (fourth argument); with the fifth argument 1 every render
// goes into a new font record, as after other work that gave the sheet's
// memory back (the exporter's folder format, a maker whose sheet grew).
void BM_ColdRenderAgainstBare(benchmark::State& state) {
    FT_Face f = coldFace(state.range(3));
    if (!f) return state.SkipWithError("font not found");
    state.SetLabel(std::string(kColdFonts[state.range(3)]) + (state.range(4) ? ", new sheet" : ", sheet kept"));
    const Case c(state);
    BitmapFont font;
    initFont(font);
    bool ok = true;
    auto timeBare = [&] {
        evictCaches();
        const auto t0 = std::chrono::steady_clock::now();
        bareLoads(f, c);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const bool fresh = state.range(4) != 0;
    auto timeRender = [&] {
        evictCaches();
        if (fresh) {  // the sheet's memory given back and asked for again
            destroyFont(font);
            initFont(font);
        }
        const auto t0 = std::chrono::steady_clock::now();
        ok = render(f, c, font) && ok;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const std::vector<double> ratios = pairedRatios(state, timeBare, timeRender);
    destroyFont(font);
    if (!ok) return state.SkipWithError("render failed");
    if (ratios.empty()) return;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

BENCHMARK(BM_BareLoads)->Args({30, 32, 127})->Args({30, 0, 255})->Args({200, 32, 127})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->Args({30, 32, 127})->Args({30, 0, 255})->Args({200, 32, 127})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAgainstBare)->Args({30, 32, 127})->Args({30, 0, 255})->Args({200, 32, 127})
    ->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdRenderAgainstBare)->ArgsProduct({{200}, {32}, {127}, {0, 1, 2, 3}, {0, 1}})
    ->MinTime(3.0)->Unit(benchmark::kMillisecond);

// A render right after one at another size (the sheet's size changes every
// time) against a warm render that repeats the size before it. Each
// iteration renders pointSize - 10, then times pointSize (a size change) and
// pointSize again (warm); ratio_median is the median of change / warm.
void BM_SizeChangeAgainstWarm(benchmark::State& state) {
    FT_Face f = face();
    if (!f) return state.SkipWithError("font not found");
    const Case c(state);
    Case other = c;
    other.pointSize -= 10;
    BitmapFont font;
    initFont(font);
    bool ok = true;
    auto timed = [&](const Case& which) {
        const auto t0 = std::chrono::steady_clock::now();
        ok = render(f, which, font) && ok;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> ratios;
    double changeTotal = 0, warmTotal = 0;
    for (auto _ : state) {
        timed(other);
        const double tChange = timed(c);
        const double tWarm = timed(c);
        changeTotal += tChange;
        warmTotal += tWarm;
        if (tWarm > 0) ratios.push_back(tChange / tWarm);
    }
    destroyFont(font);
    if (!ok) return state.SkipWithError("render failed");
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["change_ms"] = 1000 * changeTotal / n;
    state.counters["warm_ms"] = 1000 * warmTotal / n;
}
BENCHMARK(BM_SizeChangeAgainstWarm)->Args({200, 0, 255})->Args({512, 32, 127})
    ->MinTime(2.0)->Unit(benchmark::kMillisecond);

// Sizes whose sheet is past the limit at 96 dpi over 0..255 (10000 pt is
// the case that counts; 1500 pt passes the limit late, 30000 pt has glyphs
// past the renderer's own bounds): the time until renderBitmapFont answers
// that there is no sheet.
void BM_RefuseImpossibleSize(benchmark::State& state) {
    FT_Face f = face();
    if (!f) return state.SkipWithError("font not found");
    const Case c(state);
    BitmapFont font;
    initFont(font);
    bool refused = true;
    for (auto _ : state) {
        RenderSettings s;
        s.pointSize = c.pointSize;
        s.firstChar = c.first;
        s.lastChar = c.last;
        refused = renderBitmapFont(f, s, font) && font.sheet == nullptr && refused;
    }
    destroyFont(font);
    if (!refused) state.SkipWithError("the sheet was not refused");
}
BENCHMARK(BM_RefuseImpossibleSize)->Args({10000, 0, 255})->Args({1500, 0, 255})->Args({30000, 0, 255})->Iterations(1)->Unit(benchmark::kMillisecond);

// Prints each case's time ratio render / bare loads after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            // The fastest repetition: the least disturbed by other work on the machine.
            double& best = times[name.substr(slash)][name.substr(0, slash)];
            const double t = run.GetAdjustedRealTime();
            if (best == 0 || t < best) best = t;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [args, byName] : times) {
            const auto bare = byName.find("BM_BareLoads"), render = byName.find("BM_Render");
            if (bare == byName.end() || render == byName.end() || bare->second <= 0) continue;
            std::printf("ratio render/bare %s: %.3f\n", args.c_str(), render->second / bare->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
