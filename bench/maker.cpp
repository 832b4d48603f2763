// The maker on the scripted backend.
//
// BM_MakerRender/first/last: from the click on "Render" to the preview on the
// screen (the release that fires the button to the first poll after the
// handler), DejaVuSans 30 pt at 96 dpi. Each iteration also times
// renderBitmapFont alone on the same settings, so the counter "ratio" is
// (click to preview) / (rasteriser alone) from the same run; what lies above
// 1 is the handler's own work: fields, info line, scrollbars, preview copy
// and the frame handed to the window.
//
// BM_MakerStartup: from calling runMaker to its first complete frame (the
// first poll of the main loop), window, theme, FreeType and 24 gadgets.
//
// BM_OptionsPreview/last: in the export options (DejaVuSans 40 px, 32..last,
// kerning), from a key typed into the sample to the sample drawn again,
// against a dry run of the exporter alone with the same options in the same
// iteration: "ratio" is (key to picture) / (dry run alone), and "key_ms"
// the wait a user sees.
//
// The maker keeps its settings in a folder of the bench's own, never the
// user's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "maker/export_choices.h"
#include "maker/maker_window.h"
#include "platform/backend_script.h"
#include "platform/input.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kFontDir = "/usr/share/fonts/truetype/dejavu";
const std::string kFontPath = kFontDir + "/DejaVuSans.ttf";

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void setField(ScriptBackend& b, int32_t x, int32_t y, const std::string& text) {
    b.click(x, y).key(kKeyEnd).type(std::string(8, '\b')).type(text);
}

double renderAlone(FT_Face face, int32_t first, int32_t last) {
    RenderSettings s;
    s.firstChar = first;
    s.lastChar = last;
    BitmapFont font;
    initFont(font);
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(renderBitmapFont(face, s, font));
    const double t = since(t0);
    destroyFont(font);
    return t;
}

void BM_MakerRender(benchmark::State& state) {
    const int32_t first = static_cast<int32_t>(state.range(0)), last = static_cast<int32_t>(state.range(1));
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath.c_str(), 0, &face) != 0) {
        state.SkipWithError("DejaVuSans cannot be opened");
        return;
    }
    double makerTotal = 0, aloneTotal = 0;
    for (auto _ : state) {
        aloneTotal += renderAlone(face, first, last);

        ScriptBackend b;
        b.gap(2);
        b.click(525, 32);  // "Open Font", then the dialog's path and file fields
        b.click(160, 33).key(kKeyEnd).type(std::string(300, '\b')).type(kFontDir + "\r");
        b.click(170, 250).type("DejaVuSans.ttf\r");
        setField(b, 180, 150, std::to_string(first));
        setField(b, 180, 180, std::to_string(last));
        Clock::time_point t0;
        double t = 0;
        b.move(300, 265).press().gap(1).release().call([&] { t0 = Clock::now(); });
        b.wait(1).call([&] { t = since(t0); });
        runMaker(b);
        makerTotal += t;
        state.SetIterationTime(t);
    }
    state.counters["alone_ms"] = 1000 * aloneTotal / static_cast<double>(state.iterations());
    state.counters["ratio"] = aloneTotal > 0 ? makerTotal / aloneTotal : 0;
    FT_Done_FreeType(library);
}
BENCHMARK(BM_MakerRender)->Args({32, 127})->Args({0, 255})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MakerStartup(benchmark::State& state) {
    for (auto _ : state) {
        ScriptBackend b;
        const auto t0 = Clock::now();
        double t = 0;
        b.call([&] { t = since(t0); });
        runMaker(b);
        state.SetIterationTime(t);
    }
}
BENCHMARK(BM_MakerStartup)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OptionsPreview(benchmark::State& state) {
    const int32_t last = static_cast<int32_t>(state.range(0));
    ExportChoices choices = windowExportChoices(32, last, 30, 96);
    ExportOptions options;
    std::string error;
    if (!exportOptionsOf(choices, kFontPath, "bench", options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    options.dryRun = true;
    options.previewText = choices.sample + "x";
    double keyTotal = 0, aloneTotal = 0;
    for (auto _ : state) {
        const auto a0 = Clock::now();
        benchmark::DoNotOptimize(runExport(options).ok);
        aloneTotal += since(a0);

        ScriptBackend b;
        b.gap(2);
        b.click(525, 32);
        b.click(160, 33).key(kKeyEnd).type(std::string(300, '\b')).type(kFontDir + "\r");
        b.click(170, 250).type("DejaVuSans.ttf\r");
        setField(b, 180, 180, std::to_string(last));
        b.click(300, 265);    // "Render"
        b.click(525, 515);    // "Export...": the options and their first sample
        b.click(300, 299).key(kKeyEnd);  // the sample field
        Clock::time_point t0;
        double t = 0;
        b.type("x").call([&] { t0 = Clock::now(); });
        // The dialog polls without letting time pass while its run goes, so
        // this comes once the sample is drawn again.
        b.wait(1).call([&] { t = since(t0); });
        b.type("\x1b");
        runMaker(b);
        keyTotal += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["key_ms"] = 1000 * keyTotal / n;
    state.counters["alone_ms"] = 1000 * aloneTotal / n;
    state.counters["ratio"] = aloneTotal > 0 ? keyTotal / aloneTotal : 0;
}
BENCHMARK(BM_OptionsPreview)->Arg(126)->Arg(0x17F)->UseManualTime()->Unit(benchmark::kMillisecond);

// Settings go to a folder of this run, removed at the end.
struct OwnSettings {
    std::string folder;
    OwnSettings() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/bench_maker_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~OwnSettings() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
} ownSettings;

}  // namespace

BENCHMARK_MAIN();
