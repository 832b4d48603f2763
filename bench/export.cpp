// The exporter against the FreeType work it cannot avoid, and against
// itself with more threads and more glyphs.
//   BM_WholeExport: 32..126 at 32 px, the whole export (fonts opened,
//     render, pack, PNG, descriptor written) against the bare FreeType work
//     of it (a face opened and sized, every character rendered with
//     FT_LOAD_RENDER, closed), and against a render loop on a face opened
//     and used beforehand. The three run in turns in every iteration and
//     the ratio is the median of the iterations' own.
//   BM_WholeExportSynced: the same export, then its files and folder
//     flushed to the disk (fdatasync, fsync), which the exporter does not
//     do: what durability would cost.
//   BM_CjkWorkers: 20,000 CJK glyphs of fonts-wqy-zenhei at 32 px on 1
//     and on 4 workers, in turns; the ratio is the median of the pairs'.
//   BM_CjkExport/glyphs/workers: 5,000 / 10,000 / 20,000 of them on 4
//     workers, for growth.
//   Before them, the same sets through bitmapfont-export as a process of
//     its own: its peak resident memory against the limit of twice the
//     pages' bytes plus 50 MB.
//   BM_PackingFill: the share of the page area that glyph rectangles fill,
//     for 32..126, Latin-1 and the CJK set (a counter, not a time).
// The ratios are printed at the end. Run:
//   build/bench/bench_export --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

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

const char* kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Runs the state's iterations, timing each and keeping the fastest.
// Outputs are removed between runs: replacing a file by rename makes the
// file system write the old one's data out first, a cost of the disk.
template <typename F>
void timed(benchmark::State& state, const std::string& name, F&& f) {
    for (auto _ : state) {
        for (const auto& e : std::filesystem::directory_iterator(outputFolder())) std::filesystem::remove(e.path());
        const auto start = std::chrono::steady_clock::now();
        f();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        keep(name, s);
    }
}

// The FreeType work of one export of these characters and nothing else: a
// library and the face opened, sized (which runs the font's set-up
// programs again at the first glyph), every character rendered once, all
// closed.
bool bareFreshPass() {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    const bool opened = FT_New_Face(lib, kLatin, 0, &face) == 0;
    if (opened) {
        FT_Set_Pixel_Sizes(face, 0, 32);
        for (FT_ULong c = 32; c <= 126; ++c) {
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return opened;
}

// One FT_Load_Char pass over a face opened and used beforehand.
void bareWarmLoop(FT_Face face) {
    for (FT_ULong c = 32; c <= 126; ++c) {
        FT_Load_Char(face, c, FT_LOAD_RENDER);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
}

// Per iteration: the whole export and both bare passes, one right after the
// other in turns, so that the ratios compare runs made under the same load.
struct Paired {
    std::vector<double> toFresh, toWarm;
    double whole = 1e9, fresh = 1e9, warm = 1e9;
};
Paired& paired() {
    static Paired p;
    return p;
}

void BM_WholeExport(benchmark::State& state) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&lib);
    if (FT_New_Face(lib, kLatin, 0, &face) != 0) {
        state.SkipWithError("no DejaVuSans");
        FT_Done_FreeType(lib);
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 32);
    bareWarmLoop(face);
    ExportOptions o;
    o.fonts = {kLatin};
    o.chars = range(32, 126);
    o.output = outputFolder() + "/ascii";
    auto seconds = [](auto&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    Paired& p = paired();
    int turn = 0;
    for (auto _ : state) {
        for (const auto& e : std::filesystem::directory_iterator(outputFolder())) std::filesystem::remove(e.path());
        double whole = 0, fresh = 0, warm = 0;
        bool ok = true;
        const auto runWhole = [&] { whole = seconds([&] { ok = runExport(o).ok && ok; }); };
        const auto runFresh = [&] { fresh = seconds([&] { ok = bareFreshPass() && ok; }); };
        const auto runWarm = [&] { warm = seconds([&] { bareWarmLoop(face); }); };
        switch (turn++ % 3) {
            case 0: runWhole(); runFresh(); runWarm(); break;
            case 1: runFresh(); runWarm(); runWhole(); break;
            default: runWarm(); runWhole(); runFresh(); break;
        }
        if (!ok) {
            state.SkipWithError("export failed");
            break;
        }
        state.SetIterationTime(whole);
        p.toFresh.push_back(whole / fresh);
        p.toWarm.push_back(whole / warm);
        p.whole = std::min(p.whole, whole);
        p.fresh = std::min(p.fresh, fresh);
        p.warm = std::min(p.warm, warm);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_WholeExport)->UseManualTime()->Unit(benchmark::kMicrosecond);

bool flushToDisk(const std::string& path, bool folder) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = (folder ? fsync(fd) : fdatasync(fd)) == 0;
    close(fd);
    return ok;
}

void BM_WholeExportSynced(benchmark::State& state) {
    ExportOptions o;
    o.fonts = {kLatin};
    o.chars = range(32, 126);
    o.output = outputFolder() + "/ascii";
    timed(state, "synced", [&] {
        const ExportResult r = runExport(o);
        bool ok = r.ok;
        for (const std::string& f : r.files) ok = flushToDisk(f, false) && ok;
        if (!ok || !flushToDisk(outputFolder(), true)) state.SkipWithError("export or flush failed");
    });
}
BENCHMARK(BM_WholeExportSynced)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CjkExport(benchmark::State& state) {
    const auto glyphs = static_cast<uint32_t>(state.range(0));
    ExportOptions o;
    o.fonts = {kCjk};
    o.chars = range(0x4E00, 0x4E00 + glyphs - 1);
    o.workers = static_cast<int32_t>(state.range(1));
    o.output = outputFolder() + "/cjk";
    ExportResult last;
    timed(state, "cjk/" + std::to_string(glyphs) + "/" + std::to_string(o.workers), [&] {
        last = runExport(o);
        if (!last.ok) state.SkipWithError(last.error.c_str());
    });
    const double pageBytes = 4.0 * last.pageWidth * last.pageHeight * last.pages;
    state.counters["pages"] = last.pages;
    state.counters["pageMB"] = pageBytes / 1e6;
}
BENCHMARK(BM_CjkExport)
    ->Args({5000, 4})
    ->Args({10000, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 20,000 CJK glyphs on 1 and on 4 workers, one right after the other in
// turns, so that the ratio compares runs made under the same load.
std::vector<double>& workerRatios() {
    static std::vector<double> r;
    return r;
}

void BM_CjkWorkers(benchmark::State& state) {
    ExportOptions o;
    o.fonts = {kCjk};
    o.chars = range(0x4E00, 0x4E00 + 19999);
    o.output = outputFolder() + "/cjk";
    int turn = 0;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int which = (k + turn) % 2;  // 0: one worker, 1: four
            o.workers = which == 0 ? 1 : 4;
            for (const auto& e : std::filesystem::directory_iterator(outputFolder())) std::filesystem::remove(e.path());
            const auto start = std::chrono::steady_clock::now();
            const ExportResult r = runExport(o);
            seconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!r.ok) state.SkipWithError(r.error.c_str());
            keep(which == 0 ? "cjk/20000/1" : "cjk/20000/4", seconds[which]);
        }
        ++turn;
        state.SetIterationTime(seconds[1]);
        workerRatios().push_back(seconds[0] / seconds[1]);
    }
}
BENCHMARK(BM_CjkWorkers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// Peak memory as users see it: bitmapfont-export run as a process of its
// own on `glyphs` CJK glyphs with 4 workers, its peak resident memory from
// wait4; -1 when it cannot be run. The child's figure also counts the
// memory this process held when it started the child (Linux carries it
// over the exec), so it is measured before anything else here runs.
struct PeakRow {
    uint32_t glyphs = 0;
    double peakMB = -1, pageMB = 0;
};
std::vector<PeakRow>& peakRows() {
    static std::vector<PeakRow> rows;
    return rows;
}

double residentMB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "VmRSS: %lld kB", &kb) == 1) break;
    }
    std::fclose(f);
    return kb < 0 ? -1 : static_cast<double>(kb) * 1024 / 1e6;
}

// Width and height from a PNG file's header.
bool pngSize(const std::filesystem::path& file, int64_t& w, int64_t& h) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char head[24];
    const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!ok) return false;
    w = (int64_t{head[16]} << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    h = (int64_t{head[20]} << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    return true;
}

PeakRow measurePeak(uint32_t glyphs) {
    PeakRow row;
    row.glyphs = glyphs;
    char last[16];
    std::snprintf(last, sizeof last, "0x%X", 0x4E00 + glyphs - 1);
    const std::string chars = std::string("0x4E00-") + last, output = outputFolder() + "/peak";
    for (const auto& e : std::filesystem::directory_iterator(outputFolder())) std::filesystem::remove(e.path());
    const char* argv[] = {BFM_EXPORT_PROGRAM, "--font", kCjk, "--chars", chars.c_str(), "--workers", "4",
                          "--quiet", "--output", output.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, BFM_EXPORT_PROGRAM, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return row;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return row;
    row.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    for (const auto& e : std::filesystem::directory_iterator(outputFolder())) {
        int64_t w = 0, h = 0;
        if (e.path().extension() == ".png" && pngSize(e.path(), w, h)) row.pageMB += 4.0 * w * h / 1e6;
    }
    return row;
}

void BM_PackingFill(benchmark::State& state) {
    ExportOptions o;
    const int set = static_cast<int>(state.range(0));
    o.fonts = {set == 2 ? kCjk : kLatin};
    o.chars = set == 0 ? range(32, 126) : set == 1 ? range(32, 255) : range(0x4E00, 0x4E00 + 19999);
    o.output = outputFolder() + "/fill";
    ExportResult r;
    for (auto _ : state) r = runExport(o);
    if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    const double area = static_cast<double>(r.pageWidth) * r.pageHeight * (r.pages - 1) +
                        static_cast<double>(r.lastWidth) * r.lastHeight;
    state.counters["fill%"] = 100.0 * static_cast<double>(r.glyphArea) / area;
    state.counters["pages"] = r.pages;
    state.counters["side"] = r.pageWidth;
    state.SetLabel(set == 0 ? "32..126" : set == 1 ? "Latin-1" : "CJK 20,000");
}
BENCHMARK(BM_PackingFill)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const double startMB = residentMB();
    for (uint32_t glyphs : {5000u, 10000u, 20000u}) peakRows().push_back(measurePeak(glyphs));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& f = fastest();
    auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
        if (f.count(a) && f.count(b)) std::printf("%s: %.2f (fastest %.0f / %.0f us)\n", what, f[a] / f[b], f[a] * 1e6, f[b] * 1e6);
    };
    const Paired& p = paired();
    if (!p.toFresh.empty()) {
        std::printf("whole export / bare FreeType pass from a fresh face (target <= 3): %.2f"
                    " (median of %zu paired runs; fastest %.0f / %.0f us)\n",
                    median(p.toFresh), p.toFresh.size(), p.whole * 1e6, p.fresh * 1e6);
        std::printf("whole export / bare render loop on a warm face: %.2f (fastest %.0f / %.0f us)\n",
                    median(p.toWarm), p.whole * 1e6, p.warm * 1e6);
    }
    if (p.whole < 1e9) fastest()["whole"] = p.whole;
    ratio("whole export with its files flushed to disk / without", "synced", "whole");
    if (!workerRatios().empty()) {
        std::printf("CJK 20,000: 1 worker / 4 workers (target >= 3): %.2f (median of %zu paired runs; fastest %.0f / %.0f ms)\n",
                    median(workerRatios()), workerRatios().size(), f["cjk/20000/1"] * 1e3, f["cjk/20000/4"] * 1e3);
    }
    ratio("CJK 4 workers: 10,000 / 5,000 glyphs (linear: 2)", "cjk/10000/4", "cjk/5000/4");
    ratio("CJK 4 workers: 20,000 / 10,000 glyphs (linear: 2)", "cjk/20000/4", "cjk/10000/4");
    for (const PeakRow& row : peakRows()) {
        std::printf("CJK %u glyphs, 4 workers, bitmapfont-export's peak memory: %.0f MB (limit %.0f MB: twice the"
                    " pages' %.0f MB plus 50 MB; this process held %.0f MB when it started it)\n",
                    row.glyphs, row.peakMB, 2 * row.pageMB + 50, row.pageMB, startMB);
    }
    std::error_code ec;
    std::filesystem::remove_all(outputFolder(), ec);
    return 0;
}
