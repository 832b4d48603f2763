// Pages: how full they are, how small their files, and what the whole
// program costs against today's build and against the floor of a small
// export. Every figure is printed at the end.
//   Fill: 32..126 of DejaVuSans at 32, 64 and 256 px, Latin-1 + Cyrillic
//     at 48 px and 20,512 CJK glyphs of wqy-zenhei at 32 px, for every page
//     shape, with --spacing 0,0 and the default 1,1: the glyph rectangles'
//     area over the pages' area (a figure, not a time).
//   Bytes: the page file of 32..126 at 32 px (256x256) and at 256 px
//     (2048x2048) with --png-level fast and small; the page's encoding time
//     small / fast, paired in turns on the same plane.
//   Against today: whole bitmapfont-export processes of this build and of
//     the build given in BFM_BASELINE_EXPORT (main's program, built outside
//     the repository), in turns: 32..126 at 32 px (one worker) and at
//     256 px (several) and the CJK set; the median ratio of the pairs, and
//     the peak memory of each.
//   Floor: 32..126 at 32 px as a whole process against bench_export_floor
//     (a process linked like the exporter without HarfBuzz, one
//     single-threaded FreeType render pass of the same characters).
// Run: BFM_BASELINE_EXPORT=/tmp/base/export/bitmapfont-export build/bench/bench_pages
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "export/export_run.h"
#include "export/glyphs.h"
#include "export/pages.h"

namespace {

const char* kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

void clearOutput() {
    for (const auto& e : std::filesystem::directory_iterator(outputFolder())) std::filesystem::remove_all(e.path());
}

std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
template <typename... A>
void say(const char* format, A... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    lines().push_back(buffer);
}

// ---- Fill -----------------------------------------------------------------

struct FillSet {
    const char* name;
    const char* font;
    int32_t pixels;
    std::vector<uint32_t> chars;
    double tightTarget, potTarget;  // percent, 0: none
};

std::vector<FillSet> fillSets() {
    std::vector<uint32_t> latinCyrillic = range(32, 126);
    for (uint32_t c : range(0xA0, 0xFF)) latinCyrillic.push_back(c);
    for (uint32_t c : range(0x400, 0x4FF)) latinCyrillic.push_back(c);
    return {
        {"32..126 at 32 px", kLatin, 32, range(32, 126), 88, 0},
        {"32..126 at 64 px", kLatin, 64, range(32, 126), 88, 0},
        {"32..126 at 256 px", kLatin, 256, range(32, 126), 88, 0},
        {"Latin-1 + Cyrillic at 48 px", kLatin, 48, latinCyrillic, 90, 0},
        {"20,512 CJK at 32 px", kCjk, 32, range(0x4E00, 0x4E00 + 20511), 95, 90},
    };
}

const char* shapeName(PageShape s) {
    switch (s) {
        case PageShape::Pot: return "pot";
        case PageShape::SquarePot: return "square-pot";
        case PageShape::Tight: return "tight";
        case PageShape::Square: return "square";
    }
    return "?";
}

void BM_Fill(benchmark::State& state) {
    const FillSet set = fillSets()[static_cast<size_t>(state.range(0))];
    const auto shape = static_cast<PageShape>(state.range(1));
    const int32_t spacing = static_cast<int32_t>(state.range(2));
    ExportOptions o;
    o.fonts = {set.font};
    o.pixels = set.pixels;
    o.chars = set.chars;
    o.pageShape = shape;
    o.spacing[0] = o.spacing[1] = spacing;
    o.output = outputFolder() + "/fill";
    ExportResult r;
    for (auto _ : state) {
        clearOutput();
        r = runExport(o);
    }
    if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    const double area = double(r.pageWidth) * r.pageHeight * (r.pages - 1) + double(r.lastWidth) * r.lastHeight;
    const double fill = 100.0 * static_cast<double>(r.glyphArea) / area;
    state.counters["fill%"] = fill;
    const double target = spacing != 0 ? 0 : shape == PageShape::Tight ? set.tightTarget
                                           : shape == PageShape::Pot   ? set.potTarget
                                                                       : 0;
    char verdict[64] = "";
    if (target > 0) std::snprintf(verdict, sizeof verdict, "  (target >= %.0f %%: %s)", target, fill >= target ? "met" : "MISSED");
    say("fill %-28s %-10s spacing %d,%d: %5.1f %%  %d page(s) %dx%d, last %dx%d%s", set.name, shapeName(shape),
        spacing, spacing, fill, r.pages, r.pageWidth, r.pageHeight, r.lastWidth, r.lastHeight, verdict);
}
BENCHMARK(BM_Fill)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- Bytes ----------------------------------------------------------------

// The first page of an export's coverage, painted as the exporter paints it.
bool pagePlane(int32_t pixels, CoveragePlane& plane, PagePalette& palette) {
    std::vector<FontBytes> fonts{FontBytes{kLatin, {}, true}};
    GlyphSizing sizing;
    sizing.pixels = pixels;
    FaceMetrics metrics;
    std::string error;
    if (!checkFonts(fonts, sizing, metrics, error)) return false;
    std::vector<GlyphBitmap> glyphs;
    std::vector<uint32_t> missing;
    if (!renderGlyphs(fonts, sizing, range(32, 126), 1, nullptr, glyphs, missing, error)) return false;
    std::vector<PackBox> boxes;
    for (const GlyphBitmap& g : glyphs) boxes.push_back(PackBox{g.width, g.rows});
    PageRule rule;
    PageLayout layout;
    size_t tooLarge = 0;
    if (!layoutPages(boxes, rule, layout, tooLarge)) return false;
    const int32_t padding[4] = {0, 0, 0, 0};
    palette = pagePalette(PageStyle{});
    return paintCoverage(layout, 0, glyphs, padding, 1, plane);
}

void BM_PageBytes(benchmark::State& state) {
    const int32_t pixels = static_cast<int32_t>(state.range(0));
    const double target = pixels == 32 ? 20670 : 212049;
    CoveragePlane plane;
    PagePalette palette;
    if (!pagePlane(pixels, plane, palette)) {
        state.SkipWithError("no page");
        return;
    }
    std::vector<double> ratios;
    size_t bytes[2] = {0, 0};
    double fastest[2] = {1e9, 1e9};
    int turn = 0;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int which = (k + turn) % 2;  // 0 fast, 1 small
            std::string png, error;
            const auto start = std::chrono::steady_clock::now();
            const bool ok = encodePagePng(plane, palette, 1, png, error, which == 0 ? PngEffort::Fast : PngEffort::Small);
            seconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ok) state.SkipWithError(error.c_str());
            bytes[which] = png.size();
            fastest[which] = std::min(fastest[which], seconds[which]);
        }
        ++turn;
        state.SetIterationTime(seconds[0]);
        ratios.push_back(seconds[1] / seconds[0]);
    }
    say("page bytes 32..126 at %d px on %dx%d, --png-level fast: %zu (target <= %.0f: %s); small: %zu (%.1f %% of fast)",
        pixels, plane.width, plane.height, bytes[0], target, double(bytes[0]) <= target ? "met" : "MISSED", bytes[1],
        100.0 * double(bytes[1]) / double(bytes[0]));
    say("page encoding time 32..126 at %d px, small / fast (allowed <= 4): %.2f (median of %zu pairs; fastest %.2f / %.2f ms,"
        " one thread)",
        pixels, median(ratios), ratios.size(), fastest[1] * 1e3, fastest[0] * 1e3);
}
BENCHMARK(BM_PageBytes)->Arg(32)->Arg(256)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Whole processes ------------------------------------------------------

struct Run {
    double seconds = -1, peakMB = -1;
};

// Runs argv as a process of its own with its output thrown away.
Run runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    return run;
}

// The sets timed as whole processes: 32..126 at 32 px (one worker), at
// 256 px (several workers) and the CJK set.
enum class ProcessSet { Small, Large, Cjk };

std::vector<std::string> exportArgs(const std::string& program, ProcessSet set) {
    const bool cjk = set == ProcessSet::Cjk;
    std::vector<std::string> a{program, "--font", cjk ? kCjk : kLatin, "--size", set == ProcessSet::Large ? "256" : "32",
                               "--quiet", "--output", outputFolder() + "/run"};
    if (cjk) {
        a.push_back("--chars");
        a.push_back("0x4E00-0x9E1F");  // 20,512 characters
    }
    return a;
}

// Two commands in turns, `rounds` pairs: the median of first / second.
struct Pair {
    double ratio = 0, fastA = 1e9, fastB = 1e9, peakA = 0, peakB = 0;
    bool ok = false;
};
Pair paired(const std::vector<std::string>& a, const std::vector<std::string>& b, int rounds) {
    Pair p;
    std::vector<double> ratios;
    for (int k = 0; k < rounds; ++k) {
        Run ra, rb;
        clearOutput();
        if (k % 2 == 0) {
            ra = runProcess(a);
            clearOutput();
            rb = runProcess(b);
        } else {
            rb = runProcess(b);
            clearOutput();
            ra = runProcess(a);
        }
        if (ra.seconds < 0 || rb.seconds < 0) return p;
        ratios.push_back(ra.seconds / rb.seconds);
        p.fastA = std::min(p.fastA, ra.seconds);
        p.fastB = std::min(p.fastB, rb.seconds);
        p.peakA = std::max(p.peakA, ra.peakMB);
        p.peakB = std::max(p.peakB, rb.peakMB);
    }
    p.ratio = median(ratios);
    p.ok = true;
    return p;
}

// Whole processes, run before anything else here: a child's peak memory
// also counts what this process held when it started it (Linux carries it
// over the exec), so this process must be small then.
void againstToday(ProcessSet set) {
    const bool cjk = set == ProcessSet::Cjk;
    const char* what = cjk ? "20,512 CJK at 32 px" : set == ProcessSet::Large ? "32..126 at 256 px" : "32..126 at 32 px";
    const char* base = std::getenv("BFM_BASELINE_EXPORT");
    if (base == nullptr || access(base, X_OK) != 0) {
        say("whole process %s against today's: skipped, set BFM_BASELINE_EXPORT to today's bitmapfont-export", what);
        return;
    }
    const int rounds = cjk ? 15 : 31;
    const Pair p = paired(exportArgs(BFM_EXPORT_PROGRAM, set), exportArgs(base, set), rounds);
    if (!p.ok) {
        say("whole process %s against today's: a run failed", what);
        return;
    }
    say("whole process %s, this build / today's (target <= %s): %.3f (median of %d pairs; fastest %.1f / %.1f ms)", what,
        cjk ? "1.00" : "1.05", p.ratio, rounds, p.fastA * 1e3, p.fastB * 1e3);
    say("peak memory %s: this build %.1f MB, today's %.1f MB", what, p.peakA, p.peakB);
}

void smallExportFloor() {
    const Pair p = paired(exportArgs(BFM_EXPORT_PROGRAM, ProcessSet::Small), {BFM_EXPORT_FLOOR, kLatin, "32"}, 41);
    if (!p.ok) {
        say("small export against its floor: a run failed");
        return;
    }
    say("small export 32..126 at 32 px / its floor (target <= 1.5): %.2f (median of 41 pairs; fastest %.2f / %.2f ms)",
        p.ratio, p.fastA * 1e3, p.fastB * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    againstToday(ProcessSet::Small);
    againstToday(ProcessSet::Large);
    againstToday(ProcessSet::Cjk);
    smallExportFloor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& l : lines()) std::printf("%s\n", l.c_str());
    std::error_code ec;
    std::filesystem::remove_all(outputFolder(), ec);
    return 0;
}
