// Distance field exports against the floor of FreeType's own SDF renderer,
// and how good they look.
//   Floor: one thread loads each glyph of 32..126 at 32 px unhinted and runs
//     FreeType's SDF renderer on it once (spread 4 = range 8), on a face
//     opened beforehand.
//   BM_Field/<type>/<workers>: the whole export of that set with --sdf 8,
//     --msdf 8 or --mtsdf 8 (workers 0: the default count); process CPU time
//     and wall time, in turns with the floor in every iteration.
//   BM_Growth: 5,000 and 20,000 CJK glyphs (fonts-wqy-zenhei) at 32 px and
//     32..126 at 128 px, --sdf 8 and --msdf 8 on the default workers: time
//     per glyph against the floor's per glyph on the same set (its first
//     300 glyphs for the CJK sets).
//   Quality: "Hamburgefonstiv" drawn 4x from each 32 px atlas as an engine
//     does (bilinear, median, smoothstep over +-0.5 px) against FreeType's
//     unhinted 128 px render, for five faces; a counter, not a time. Beside
//     it, what a perfect field would score: the smoothstep over the exact
//     distance to the 128 px outline against the same render.
// Ratios are printed at the end. Run: build/bench/bench_distance_fields
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "export/export_run.h"
#include "tests/export/field_reconstruction.h"

namespace {

const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// A span or a point in time, in seconds. The CPU part covers every thread of the process, so with
// several workers it can exceed the wall part.
struct Times {
    double cpu = 0, wall = 0;
};
// The wall clock is steady and counts from an arbitrary start, so a single reading means nothing;
// since() turns two of them into a span.
Times now() {
    return Times{static_cast<double>(std::clock()) / CLOCKS_PER_SEC,
                 std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()};
}
Times since(const Times& t) {
    const Times n = now();
    return Times{n.cpu - t.cpu, n.wall - t.wall};
}

std::map<std::string, Times>& best() {
    static std::map<std::string, Times> m;
    return m;
}
// Takes the two minima separately, so a row's CPU and wall figures may come from different
// iterations. With (5, 3) kept, a new (4, 6) leaves (4, 3).
void keep(const std::string& name, const Times& t) {
    auto it = best().find(name);
    if (it == best().end()) {
        best()[name] = t;
        return;
    }
    it->second.cpu = std::min(it->second.cpu, t.cpu);
    it->second.wall = std::min(it->second.wall, t.wall);
}

// mkdtemp replaces the X's inside pattern itself, which is why it needs a writable string. The
// static makes the folder once; main removes it after the last report.
const std::string& outputFolder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-fields-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return dir;
}

// The second argument is a count, not the last code: codes(32, 95) ends at 126.
std::vector<uint32_t> codes(uint32_t first, uint32_t count) {
    std::vector<uint32_t> v;
    for (uint32_t c = first; c < first + count; ++c) v.push_back(c);
    return v;
}

// FreeType's SDF renderer once over every glyph, single-threaded.
struct Floor {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    Floor(const char* font, int pixels) {
        FT_Init_FreeType(&lib);
        const FT_Int spread = 4;
        // The property belongs to this library object, so it is set before run() renders anything.
        // A spread of 4 reaches 4 px to either side of the outline, which is the same width as the
        // exports' distanceRange of 8.
        FT_Property_Set(lib, "sdf", "spread", &spread);
        FT_New_Face(lib, font, 0, &face);
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    }
    // The face goes first: closing the library also destroys the faces still open in it, and the
    // handle would then dangle.
    ~Floor() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    // Only loading and rendering are timed; the library and face were opened in the constructor.
    // Each load reuses the face's one glyph slot, so nothing is kept or freed between characters.
    // A character that fails to load is not rendered.
    Times run(const std::vector<uint32_t>& set) {
        const Times t = now();
        for (uint32_t c : set) {
            if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING) == 0) FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
        }
        return since(t);
    }
};

// Every export gets the same output stem, so a later one writes over the files of an earlier one,
// and a caller that reads them back has to do so before the next export.
ExportOptions fieldOptions(const char* font, int pixels, const std::vector<uint32_t>& set, DistanceField field,
                           int workers) {
    ExportOptions o;
    o.fonts = {font};
    o.pixels = pixels;
    o.chars = set;
    o.field = field;
    o.distanceRange = 8;
    o.workers = workers;
    o.output = outputFolder() + "/f";
    return o;
}

// These names become part of the row keys that main rebuilds when it prints, so a change here has
// to be made there too.
const char* typeName(int64_t t) { return t == 0 ? "sdf" : t == 1 ? "msdf" : "mtsdf"; }
DistanceField typeOf(int64_t t) {
    return t == 0 ? DistanceField::Sdf : t == 1 ? DistanceField::Msdf : DistanceField::Mtsdf;
}

// Arguments are the field type and the worker count, and together they form the row key: {1, 0} is
// kept as "msdf/0". The floor runs inside the loop so that both sides meet the same machine load.
void BM_Field(benchmark::State& state) {
    const std::vector<uint32_t> set = codes(32, 95);
    Floor floor(kSans, 32);
    const std::string name = std::string(typeName(state.range(0))) + "/" + std::to_string(state.range(1));
    for (auto _ : state) {
        keep("floor", floor.run(set));
        const Times t = now();
        const ExportResult r = runExport(fieldOptions(kSans, 32, set, typeOf(state.range(0)), static_cast<int>(state.range(1))));
        // Read before the error check and the bookkeeping, so neither counts towards the export.
        const Times used = since(t);
        if (!r.ok) state.SkipWithError(r.error.c_str());
        keep(name, used);
        // The library's own report shows wall time only; the CPU time reaches the user through
        // keep() and main.
        state.SetIterationTime(used.wall);
    }
}
BENCHMARK(BM_Field)
    ->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Args({2, 0})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One glyph set to grow over. The label is both printed and used in the row keys, so it has to
// differ between cases.
struct GrowthCase {
    const char* label;
    const char* font;
    int pixels;
    std::vector<uint32_t> set;
};
const std::vector<GrowthCase>& growthCases() {
    static const std::vector<GrowthCase> cases = {
        {"CJK 5,000 at 32 px", kCjk, 32, codes(0x4E00, 5000)},
        {"CJK 20,000 at 32 px", kCjk, 32, codes(0x4E00, 20000)},
        {"32..126 at 128 px", kSans, 128, codes(32, 95)},
    };
    return cases;
}

// Compares cost per glyph, since the floor may run on fewer glyphs than the export. The sample is
// the first 300 characters, or the whole set when it is smaller, as with the 95 of 32..126.
void BM_Growth(benchmark::State& state) {
    const GrowthCase& c = growthCases()[static_cast<size_t>(state.range(0))];
    const DistanceField field = state.range(1) == 0 ? DistanceField::Sdf : DistanceField::Msdf;
    const std::string name = std::string(c.label) + " " + (state.range(1) == 0 ? "sdf" : "msdf");
    Floor floor(c.font, c.pixels);
    const size_t sample = std::min<size_t>(c.set.size(), 300);
    const std::vector<uint32_t> few(c.set.begin(), c.set.begin() + static_cast<ptrdiff_t>(sample));
    for (auto _ : state) {
        Times f = floor.run(few);
        // Divided by the sample, not by the whole set: 0.03 s over 300 glyphs is 100 us a glyph.
        f.cpu /= static_cast<double>(sample);
        f.wall /= static_cast<double>(sample);
        keep("floor per glyph: " + std::string(c.label), f);
        const Times t = now();
        const ExportResult r = runExport(fieldOptions(c.font, c.pixels, c.set, field, 0));
        Times used = since(t);
        if (!r.ok) state.SkipWithError(r.error.c_str());
        // Set before the division below, so the library reports the whole export's time while the
        // kept row holds the time per glyph.
        state.SetIterationTime(used.wall);
        used.cpu /= static_cast<double>(c.set.size());
        used.wall /= static_cast<double>(c.set.size());
        keep(name, used);
    }
}
BENCHMARK(BM_Growth)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One line of the quality report: q scores the drawing from the atlas, perfect the drawing from
// exact distances.
struct QualityRow {
    std::string what;
    fieldcheck::Quality q, perfect;
};
std::vector<QualityRow>& qualityRows() {
    static std::vector<QualityRow> rows;
    return rows;
}

// Exports a face at 32 px, reads the files back and draws the word at 4x, which matches the 128 px
// reference. Both scores are taken against that same reference, so their difference is what the
// atlas itself loses.
void BM_Quality(benchmark::State& state) {
    static const char* fonts[] = {kSans, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                  "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                                  "/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf",
                                  "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"};
    const char* font = fonts[state.range(0)];
    const DistanceField field = typeOf(state.range(1));
    for (auto _ : state) {
        // Kept in a variable because its output stem is needed again to find the descriptor.
        const ExportOptions o = fieldOptions(font, 32, codes(32, 95), field, 0);
        if (!runExport(o).ok) state.SkipWithError("export failed");
        fieldcheck::Font f;
        if (!fieldcheck::loadFont(o.output + ".fnt", f)) state.SkipWithError("cannot read the export");
        const fieldcheck::Picture drawn = fieldcheck::drawn(f, "Hamburgefonstiv", 4);
        const fieldcheck::Picture truth = fieldcheck::reference(font, 32, f, "Hamburgefonstiv", 4, drawn);
        const fieldcheck::Quality q = fieldcheck::compare(drawn, truth);
        const fieldcheck::Quality perfect =
            fieldcheck::compare(fieldcheck::exactDrawing(font, 32, f, "Hamburgefonstiv", 4, drawn), truth);
        state.counters["mean_error"] = q.meanError;
        // farOff is a fraction, shown here as a percentage: 0.009 becomes 0.9.
        state.counters["off_by_half_pct"] = 100 * q.farOff;
        state.counters["perfect_field_mean_error"] = perfect.meanError;
        qualityRows().push_back({std::filesystem::path(font).filename().string() + " " + typeName(state.range(1)), q, perfect});
    }
}
// Five faces by two types make ten runs; the second list stops at 1, so mtsdf is not scored.
BENCHMARK(BM_Quality)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& b = best();
    // hardware_concurrency may return 0 when the count is unknown; the minimum of 1 keeps the
    // division by cores below valid.
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    // Rows are missing when a filter left their benchmark out. Presence is tested with count()
    // because operator[] would insert a zero row and the ratios would divide by it.
    if (b.count("floor")) {
        const Times fl = b["floor"];
        std::printf("floor: FreeType's SDF renderer over 32..126 at 32 px, one thread: %.1f ms CPU\n", fl.cpu * 1e3);
        for (const char* t : {"sdf", "msdf", "mtsdf"}) {
            for (const char* w : {"1", "0"}) {
                const std::string k = std::string(t) + "/" + w;
                if (!b.count(k)) continue;
                // The wall ratio is taken against the floor's CPU time spread evenly over all
                // cores. With a floor of 40 ms on 8 cores the ideal is 5 ms, so an export of 6 ms
                // prints 1.20x.
                std::printf("--%s 8, %s: CPU %.2fx the floor, wall %.2fx the floor / %.0f cores (%.1f ms CPU, %.1f ms wall)\n",
                            t, w[0] == '1' ? "1 worker" : "default workers", b[k].cpu / fl.cpu,
                            b[k].wall / (fl.cpu / cores), cores, b[k].cpu * 1e3, b[k].wall * 1e3);
            }
        }
        std::printf("targets: --sdf CPU <= 1.0x and wall <= 1.3x floor/cores; --msdf CPU <= 2.5x\n");
    }
    for (const GrowthCase& c : growthCases()) {
        // Both keys have to match the text BM_Growth builds, character for character; otherwise
        // the case is silently skipped.
        const std::string fk = "floor per glyph: " + std::string(c.label);
        for (const char* t : {"sdf", "msdf"}) {
            const std::string k = std::string(c.label) + " " + t;
            if (!b.count(k) || !b.count(fk)) continue;
            std::printf("%s --%s 8, default workers: %.1f us CPU and %.1f us wall a glyph; CPU %.2fx the floor's %.1f us a glyph\n",
                        c.label, t, b[k].cpu * 1e6, b[k].wall * 1e6, b[k].cpu / b[fk].cpu, b[fk].cpu * 1e6);
        }
    }
    for (const QualityRow& r : qualityRows()) {
        std::printf("quality %s: mean error %.4f, %.3f %% of %zu pixels off by more than 0.5"
                    " (bounds: sdf 0.021 and 0.9 %%, msdf 0.011 and 0.05 %%); a perfect field: %.4f, %.3f %%\n",
                    r.what.c_str(), r.q.meanError, 100 * r.q.farOff, r.q.pixels, r.perfect.meanError,
                    100 * r.perfect.farOff);
    }
    // With an error code the removal does not throw for file system errors, so a folder that
    // cannot be deleted leaves the exit status at 0. If no export ran, this call creates the
    // folder and removes it at once.
    std::error_code ec;
    std::filesystem::remove_all(outputFolder(), ec);
    return 0;
}
