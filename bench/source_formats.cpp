// The fonts for embedded libraries against the C header of the same set,
// each a whole export (fonts opened, glyphs rendered, the files written):
//   BM_SourceFormats/0: 32..126 of DejaVu Sans at 16 px as --format c,
//     --format lvgl (4 bits) and --format adafruit, run in turns in every
//     iteration; the ratios lvgl / c and adafruit / c are the medians of the
//     iterations' own (target <= 1.1). The 1-bit C header (--mono) runs
//     beside them: Adafruit's fonts are FreeType's monochrome glyphs, whose
//     full hinting costs more than grey ones, so adafruit / c mono tells
//     the format's own cost apart from that.
//   BM_SourceFormats/1: the same for 0x20..0x52F (1,208 glyphs of Latin,
//     Greek and Cyrillic; adafruit takes codes to 255 only, so it is not
//     run), lvgl at 4 bits, plain and compressed.
// The ratios are printed at the end. Run:
//   build/bench/bench_source_formats --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "export/export_run.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Variant {
    const char* name;
    ExportFormat format;
    bool compress;
    bool mono = false;
};
const Variant kVariants[] = {
    {"c", ExportFormat::C, false},
    {"lvgl", ExportFormat::Lvgl, false},
    {"lvgl compressed", ExportFormat::Lvgl, true},
    {"adafruit", ExportFormat::Adafruit, false},
    {"c mono", ExportFormat::C, false, true},
};

// Per set: each variant's time / the C header's, one entry per iteration,
// and each variant's fastest run.
struct Figures {
    std::map<std::string, std::vector<double>> toC;
    std::map<std::string, double> fastest;
    std::vector<double> adafruitToMono;  // adafruit / c mono
};
std::map<int64_t, Figures>& figures() {
    static std::map<int64_t, Figures> f;
    return f;
}

void BM_SourceFormats(benchmark::State& state) {
    const int64_t set = state.range(0);
    std::vector<const Variant*> variants;
    for (const Variant& v : kVariants) {
        if (set == 1 && (v.format == ExportFormat::Adafruit || v.mono)) continue;
        variants.push_back(&v);
    }
    ExportOptions o;
    o.fonts = {kFont};
    o.pixels = 16;
    for (uint32_t c = 0x20; c <= (set == 0 ? 0x7Eu : 0x52Fu); ++c) o.chars.push_back(c);
    o.output = outputFolder() + "/font";
    Figures& fig = figures()[set];
    size_t turn = 0;
    for (auto _ : state) {
        std::map<std::string, double> seconds;
        bool ok = true;
        for (size_t k = 0; k < variants.size(); ++k) {  // a different one first in each iteration
            const Variant& v = *variants[(k + turn) % variants.size()];
            for (const auto& e : std::filesystem::directory_iterator(outputFolder())) std::filesystem::remove(e.path());
            o.format = v.format;
            o.compress = v.compress;
            o.mono = v.mono;
            const auto start = std::chrono::steady_clock::now();
            ok = runExport(o).ok && ok;
            seconds[v.name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        ++turn;
        if (!ok) {
            state.SkipWithError("an export failed");
            break;
        }
        state.SetIterationTime(seconds["lvgl"]);
        for (const auto& [name, s] : seconds) {
            fig.toC[name].push_back(s / seconds["c"]);
            if (name == "adafruit") fig.adafruitToMono.push_back(s / seconds["c mono"]);
            auto it = fig.fastest.find(name);
            if (it == fig.fastest.end() || s < it->second) fig.fastest[name] = s;
        }
    }
}
BENCHMARK(BM_SourceFormats)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* setNames[] = {"32..126 at 16 px", "0x20..0x52F (1,208 glyphs) at 16 px"};
    for (const auto& [set, fig] : figures()) {
        for (const Variant& v : kVariants) {
            const auto it = fig.toC.find(v.name);
            if (it == fig.toC.end() || std::string(v.name) == "c") continue;
            std::printf("%s: --format %s / --format c: %.2f (median of %zu paired runs; fastest %.0f / %.0f us)\n",
                        setNames[set], v.name, median(it->second), it->second.size(), fig.fastest.at(v.name) * 1e6,
                        fig.fastest.at("c") * 1e6);
        }
        if (!fig.adafruitToMono.empty()) {
            std::printf("%s: --format adafruit / --format c --mono: %.2f (median of %zu paired runs)\n", setNames[set],
                        median(fig.adafruitToMono), fig.adafruitToMono.size());
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(outputFolder(), ec);
    return 0;
}
