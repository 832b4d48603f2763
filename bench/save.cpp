// saveFont of the 200 pt sheet (DejaVuSans, 96 dpi, 32..127, the maker's
// default style) against its floors: a plain write of the same bytes (the
// sheet file and the descriptor, each opened, written and closed) and the
// same write with an fsync of each file. Every iteration times all three
// back to back, in rotating order, in a fresh temporary folder on the same
// file system; the counters are the medians of the per-iteration ratios:
//   ratio_to_write        saveFont / plain write
//   ratio_to_write_fsync  saveFont / write + fsync
// BM_SavePeakMemory saves once in a forked child and reports how far the
// child's peak resident size (getrusage ru_maxrss) grew during the save,
// beside the sheet's own size (the sheet is resident before the save starts).
// Run: build/bench/bench_save --benchmark_min_time=3
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "fontlib/bitmap_font.h"
#include "raster/rasteriser.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The rendered 200 pt font, the bytes saveFont writes for it, and a
// temporary working folder; made once.
struct Fixture {
    BitmapFont font;
    std::string bmp, descriptor;
    fs::path folder, home;
    bool ok = false;

    Fixture() {
        initFont(font);
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFont, 0, &face) != 0) return;
        RenderSettings s;
        s.pointSize = 200;
        s.dpi = 96;
        s.firstChar = 32;
        s.lastChar = 127;
        if (!renderBitmapFont(face, s, font) || font.sheet == nullptr) return;
        std::string pattern = (fs::temp_directory_path() / "bfm_bench_save_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        home = fs::current_path();
        fs::current_path(folder);
        std::string name = "S.bmp";
        ok = saveFont(font, name) && readWholeFile("S/S.bmp", bmp) &&
             readWholeFile("S/S.descriptor", descriptor);
    }
    ~Fixture() {
        destroyFont(font);
        std::error_code ec;
        if (!folder.empty()) {
            fs::current_path(home, ec);
            fs::remove_all(folder, ec);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

bool writeFile(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool synced = !sync || fsync(fd) == 0;
    return close(fd) == 0 && synced && done == bytes.size();
}

// The floor: both files written under fresh names in folder W.
bool plainWrite(const Fixture& f, bool sync) {
    std::error_code ec;
    fs::remove_all("W", ec);
    fs::create_directory("W", ec);
    return writeFile("W/W.bmp", f.bmp, sync) && writeFile("W/W.descriptor", f.descriptor, sync);
}

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_SaveAgainstWrite(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no 200 pt sheet (DejaVuSans missing?)");
    std::vector<double> toWrite, toSync;
    double tSave = 0, tWrite = 0, tSync = 0;
    bool ok = true;
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const auto t0 = Clock::now();
            switch ((turn + k) % 3) {
                case 0: {
                    std::string name = "S.bmp";
                    ok = saveFont(f.font, name) && ok;
                    tSave = seconds(t0);
                    break;
                }
                case 1:
                    ok = plainWrite(f, false) && ok;
                    tWrite = seconds(t0);
                    break;
                default:
                    ok = plainWrite(f, true) && ok;
                    tSync = seconds(t0);
                    break;
            }
        }
        ++turn;
        if (tWrite > 0) toWrite.push_back(tSave / tWrite);
        if (tSync > 0) toSync.push_back(tSave / tSync);
    }
    if (!ok) return state.SkipWithError("a save or write failed");
    state.counters["ratio_to_write"] = median(toWrite);
    state.counters["ratio_to_write_fsync"] = median(toSync);
    state.counters["sheet_MB"] = static_cast<double>(f.bmp.size()) / 1e6;
}

void BM_SavePeakMemory(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no 200 pt sheet (DejaVuSans missing?)");
    long growthKib = -1;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return state.SkipWithError("pipe failed");
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            std::string name = "M.bmp";
            const bool saved = saveFont(f.font, name);
            getrusage(RUSAGE_SELF, &after);
            const long growth = saved ? after.ru_maxrss - before.ru_maxrss : -1;
            const ssize_t n = write(pipeFds[1], &growth, sizeof growth);
            _exit(n == sizeof growth ? 0 : 1);
        }
        close(pipeFds[1]);
        long growth = -1;
        if (pid < 0 || read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
        close(pipeFds[0]);
        if (pid > 0) waitpid(pid, nullptr, 0);
        growthKib = std::max(growthKib, growth);
    }
    if (growthKib < 0) return state.SkipWithError("the save in the child failed");
    state.counters["peak_growth_MB"] = static_cast<double>(growthKib) * 1024 / 1e6;
    state.counters["sheet_MB"] = static_cast<double>(f.bmp.size()) / 1e6;
}

BENCHMARK(BM_SaveAgainstWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SavePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
