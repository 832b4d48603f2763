// What outlines, shadows and colour glyphs cost, each against plain
// coverage of the same glyphs in the same run.
//   BM_GlyphStage: 2,000 CJK glyphs of fonts-wqy-zenhei at 32 px through
//     the glyph stage on one worker: plain coverage, a 2 px outline, a
//     shadow blurred by 4 px, both, and FreeType's bare work (a load loop;
//     a render loop; a loop that loads and strokes; one that loads and
//     only runs the stroker over the outline; one that strokes, renders
//     the stroke and the glyph), all in turns in every iteration,
//     timed in processor time; the ratios are the medians of the
//     iterations' own, against plain coverage.
//   BM_CjkOutlined: the whole export of 20,000 CJK glyphs at 32 px on all
//     cores, plain and with a 2 px outline, in turns.
//   BM_Emoji: the whole export of every emoji of Noto Color Emoji at 32 px
//     (its 109 px strike scaled down) on all cores, against the plain
//     export of as many CJK glyphs in turns.
// Run: build/bench/bench_looks --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "export/export_run.h"
#include "export/glyph_looks.h"
#include "export/glyphs.h"

namespace {

const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

std::map<std::string, std::vector<double>>& ratios() {
    static std::map<std::string, std::vector<double>> m;
    return m;
}
// Wall time, or for a run on one thread the processor time it took, which
// other work on a busy machine disturbs less.
double seconds(const std::function<bool()>& f, bool& ok, bool processorTime) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t ticks = std::clock();
    ok = f() && ok;
    if (processorTime) return static_cast<double>(std::clock() - ticks) / CLOCKS_PER_SEC;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the variants in a different order every iteration and records each
// one's time against the first's.
void inTurns(benchmark::State& state, const std::vector<std::pair<std::string, std::function<bool()>>>& runs,
             bool processorTime = false) {
    size_t turn = 0;
    for (auto _ : state) {
        std::vector<double> t(runs.size());
        bool ok = true;
        for (size_t k = 0; k < runs.size(); ++k) {
            const size_t r = (k + turn) % runs.size();
            t[r] = seconds(runs[r].second, ok, processorTime);
        }
        ++turn;
        if (!ok) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(t[0]);
        for (size_t r = 0; r < runs.size(); ++r) {
            keep(runs[r].first, t[r]);
            if (r > 0) ratios()[runs[r].first + " / " + runs[0].first].push_back(t[r] / t[0]);
        }
    }
}

void BM_GlyphStage(benchmark::State& state) {
    const std::vector<FontBytes> fonts = [] {
        FontBytes f;
        f.name = kCjk;
        f.openByPath = true;
        return std::vector<FontBytes>{f};
    }();
    const std::vector<uint32_t> codes = range(0x4E00, 0x4E00 + 1999);
    GlyphLooks outline, shadow;
    outline.outline = shadow.outline = 2;
    shadow.shadow = true;
    shadow.shadowDx = shadow.shadowDy = 2;
    shadow.shadowBlur = 4;
    auto stage = [&](const GlyphLooks* looks) {
        return [&fonts, &codes, looks] {
            GlyphSizing sizing;
            sizing.looks = looks;
            std::vector<GlyphBitmap> glyphs;
            std::vector<uint32_t> missing;
            std::string error;
            const bool ok = renderGlyphs(fonts, sizing, codes, 1, nullptr, glyphs, missing, error);
            benchmark::DoNotOptimize(glyphs.data());
            return ok && glyphs.size() == codes.size();
        };
    };
    GlyphLooks blurred = shadow;
    blurred.outline = 0;
    // FreeType's own work for an outline, bare: what any stroked outline costs.
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, kCjk, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, 32);
    FT_Stroker_New(lib, &stroker);
    FT_Stroker_Set(stroker, 2 * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    const auto bareRender = [&] {
        for (uint32_t c : codes) FT_Load_Char(face, c, FT_LOAD_RENDER);
        return true;
    };
    const auto bareLoad = [&] {
        for (uint32_t c : codes) FT_Load_Char(face, c, FT_LOAD_DEFAULT);
        return true;
    };
    // The stroker alone, on a copy of each loaded outline: the floor of any
    // outline made by it.
    const auto bareStrokeOnly = [&] {
        for (uint32_t c : codes) {
            FT_Load_Char(face, c, FT_LOAD_DEFAULT);
            FT_Glyph g = nullptr;
            FT_Get_Glyph(face->glyph, &g);
            FT_Glyph_StrokeBorder(&g, stroker, false, true);
            FT_Done_Glyph(g);
        }
        return true;
    };
    // Its pass over each loaded outline alone, nothing exported: the work
    // of FreeType's stroker that no use of it avoids.
    const auto bareStrokerPass = [&] {
        for (uint32_t c : codes) {
            FT_Load_Char(face, c, FT_LOAD_DEFAULT);
            FT_Stroker_ParseOutline(stroker, &face->glyph->outline, false);
        }
        return true;
    };
    const auto bareStroke = [&] {
        for (uint32_t c : codes) {
            FT_Load_Char(face, c, FT_LOAD_DEFAULT);
            FT_Glyph g = nullptr;
            FT_Get_Glyph(face->glyph, &g);
            FT_Glyph_StrokeBorder(&g, stroker, false, true);
            FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, true);
            FT_Done_Glyph(g);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        }
        return true;
    };
    inTurns(state, {{"coverage", stage(nullptr)},
                    {"outline 2", stage(&outline)},
                    {"blurred shadow", stage(&blurred)},
                    {"outline 2 + blurred shadow", stage(&shadow)},
                    {"bare FreeType load", bareLoad},
                    {"bare FreeType render", bareRender},
                    {"bare FreeType load and stroke", bareStrokeOnly},
                    {"bare FreeType load and stroker pass", bareStrokerPass},
                    {"bare FreeType stroke and render", bareStroke}},
            true);
    FT_Stroker_Done(stroker);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_GlyphStage)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

std::function<bool()> exportOf(ExportOptions o, const std::string& name) {
    o.output = outputFolder() + "/" + name;
    return [o] { return runExport(o).ok; };
}

void BM_CjkOutlined(benchmark::State& state) {
    ExportOptions plain;
    plain.fonts = {kCjk};
    plain.chars = range(0x4E00, 0x4E00 + 19999);
    ExportOptions outlined = plain;
    outlined.looks.outline = 2;
    inTurns(state, {{"CJK 20,000", exportOf(plain, "plain")}, {"CJK 20,000 outline 2", exportOf(outlined, "outlined")}});
}
BENCHMARK(BM_CjkOutlined)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Emoji(benchmark::State& state) {
    ExportOptions emoji;
    emoji.fonts = {kEmoji};
    emoji.chars = range(0x1F300, 0x1FAFF);
    for (uint32_t c : range(0x2600, 0x27BF)) emoji.chars.push_back(c);
    ExportResult probe = runExport([&] {
        ExportOptions o = emoji;
        o.output = outputFolder() + "/probe";
        return o;
    }());
    if (!probe.ok) {
        state.SkipWithError(probe.error.c_str());
        return;
    }
    const size_t count = emoji.chars.size() - probe.missing.size();
    ExportOptions cjk;
    cjk.fonts = {kCjk};
    cjk.chars = range(0x4E00, static_cast<uint32_t>(0x4E00 + count - 1));
    inTurns(state, {{"CJK as many", exportOf(cjk, "cjk")}, {"Noto Color Emoji at 32 px", exportOf(emoji, "emoji")}});
    state.counters["emoji"] = static_cast<double>(count);
}
BENCHMARK(BM_Emoji)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, values] : ratios()) {
        std::printf("%s: %.2f (median of %zu runs in turns)\n", name.c_str(), median(values), values.size());
    }
    for (const auto& [name, s] : fastest()) std::printf("%s: fastest %.0f ms\n", name.c_str(), s * 1e3);
    std::error_code ec;
    std::filesystem::remove_all(outputFolder(), ec);
    return 0;
}
