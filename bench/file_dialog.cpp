// Opening the file dialog on a directory of N files, on the scripted backend,
// until its first complete frame has been presented: the moment its loop
// first polls input (every poll presents a pending frame first). Wall time,
// measured by hand around fileDialog up to that first poll; the dialog is
// then cancelled outside the measurement.
//
// Rows for N = 0 (the baseline: drawing the window and gadgets with an empty
// list), 1,000 and 10,000 in the same run. Counters on the later rows:
// ratio_to_1000 = time(N) / time(1000), and per_entry_ratio =
// (time(N) - time(0)) / (time(1000) - time(0)) / (N / 1000), which stays
// near 1 while the cost per entry is constant and grows with N when it is not.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "gadgets/file_dialog.h"
#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One directory per size, made once and removed at exit.
struct Trees {
    std::map<int64_t, std::string> dirs;
    std::string root;
    ~Trees() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    const std::string& dirFor(int64_t n) {
        if (root.empty()) {
            std::string pattern = fs::temp_directory_path().string() + "/bfm_bench_dialog_XXXXXX";
            if (mkdtemp(pattern.data())) root = pattern;
        }
        auto it = dirs.find(n);
        if (it != dirs.end()) return it->second;
        const std::string dir = root + "/n" + std::to_string(n);
        makeDirectory(dir);
        char name[64];
        for (int64_t i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "/font_%06lld.ttf", static_cast<long long>(i));
            writeWholeFile(dir + name, "");
        }
        return dirs[n] = dir;
    }
} trees;

std::map<int64_t, double> seconds;  // mean time per size, for the ratios

void BM_OpenFileDialog(benchmark::State& state) {
    const int64_t n = state.range(0);
    const std::string dir = trees.dirFor(n);
    if (fs::exists(dir) == false) {
        state.SkipWithError("cannot make the directory");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        ScriptBackend backend;
        if (!openScreen(600, 560, &backend)) {
            state.SkipWithError("no screen");
            return;
        }
        setTextGrid(75, 35);
        contrast = 128;
        themeLocked = 0;
        disabledAlpha = 191;
        initTheme(1);
        Clock::time_point start, firstFrame;
        bool seen = false;
        backend.wait(0).call([&] {
            firstFrame = Clock::now();
            seen = true;
        });
        backend.click(450, 381);  // Cancel of a dialog at (100, 100)
        start = Clock::now();
        FileDialogResult r = fileDialog(100, 100, "Open Font", dir, "", true);
        benchmark::DoNotOptimize(r);
        closeScreen();
        if (!seen) {
            state.SkipWithError("the dialog never polled");
            return;
        }
        const double s = std::chrono::duration<double>(firstFrame - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    const double mean = total / double(state.iterations());
    seconds[n] = mean;
    state.counters["entries"] = double(n);
    if (n > 1000 && seconds.count(1000)) {
        state.counters["ratio_to_1000"] = mean / seconds[1000];
        if (seconds.count(0) && seconds[1000] > seconds[0])
            state.counters["per_entry_ratio"] =
                (mean - seconds[0]) / (seconds[1000] - seconds[0]) / (double(n) / 1000.0);
    }
}

}  // namespace

BENCHMARK(BM_OpenFileDialog)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
