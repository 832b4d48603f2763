// What the screen lock costs on the real window: 160,000 single-pixel sets on
// an 800 x 200 SDL2 screen, each inside its own lockScreen/unlockScreen,
// against the same writes under one lock (the baseline); the ratio of the two
// is printed at the end. Also the CPU share of an idle input loop that polls
// every millisecond for 5 s, against a bare 1 ms sleep loop.
//
// Needs a display: xvfb-run -a -s "-screen 0 1024x768x24" bench_screen_lock
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/backend_sdl.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 200, kPixels = 160000;

void BM_OneLockAroundAll(benchmark::State& state) {
    uint32_t colour = 0;
    for (auto _ : state) {
        lockScreen();
        for (int32_t i = 0; i < kPixels; ++i) setPixel(screen(), i % kWidth, i / kWidth, colour++);
        unlockScreen();
    }
    flushScreen();
}
BENCHMARK(BM_OneLockAroundAll)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_LockPerPixel(benchmark::State& state) {
    uint32_t colour = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kPixels; ++i) {
            lockScreen();
            setPixel(screen(), i % kWidth, i / kWidth, colour++);
            unlockScreen();
        }
    }
    flushScreen();
}
BENCHMARK(BM_LockPerPixel)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// One present of a dirty 800 x 200 frame, for scale.
void BM_PresentFrame(benchmark::State& state) {
    uint32_t colour = 0;
    for (auto _ : state) {
        setPixel(screen(), 1, 1, colour++);
        flushScreen();
    }
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs one loop step for 5 s and reports its CPU share and rate.
template <typename Step>
void measureCpuShare(benchmark::State& state, Step step) {
    for (auto _ : state) {
        double cpu0 = cpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        int64_t loops = 0;
        while (std::chrono::steady_clock::now() - wall0 < std::chrono::seconds(5)) {
            step();
            ++loops;
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - cpu0) / wall;
        state.counters["loops_per_s"] = static_cast<double>(loops) / wall;
    }
}

// The program's idle loop: poll the pointer and the keyboard, sleep 1 ms.
void BM_IdlePollCpuShare(benchmark::State& state) {
    measureCpuShare(state, [] {
        int32_t x, y, buttons;
        pollPointer(x, y, buttons);
        benchmark::DoNotOptimize(pollKey());
        sleepMilliseconds(1);
    });
}
BENCHMARK(BM_IdlePollCpuShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Baseline: the bare 1 ms sleep, what waking up a thousand times a second
// costs on this machine whatever the loop does.
void BM_IdleSleepOnlyCpuShare(benchmark::State& state) {
    measureCpuShare(state, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}
BENCHMARK(BM_IdleSleepOnlyCpuShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Keeps each run's time per iteration so the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0)
                times[r.run_name.function_name] = r.real_accumulated_time / r.iterations;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto backend = makeSdlBackend();
    if (!openScreen(kWidth, kHeight, backend.get(), "screen lock benchmark")) {
        std::fprintf(stderr, "cannot open the window (no display? run under xvfb-run)\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto base = reporter.times.find("BM_OneLockAroundAll");
    auto each = reporter.times.find("BM_LockPerPixel");
    if (base != reporter.times.end() && each != reporter.times.end() && base->second > 0)
        std::printf("lock per pixel / one lock: %.2fx (target at most 3x)\n",
                    each->second / base->second);
    closeScreen();
    benchmark::Shutdown();
    return 0;
}
