// CPU cost of the toolkit's idle loop: one eventPass(gui, 1, 1) with no input
// on the real SDL2 window, as a share of one core, against a baseline of bare
// 1 ms sleeps over the same span in the same run.
//
// A pass in wait mode 1 never returns without input, so the pass is ended by
// a gadget left as the pressed one (as after a click): it receives Idle at
// every poll and fires once the timer has run for the span. Everything else
// is what the maker's main loop does while nobody touches it.
//
// Three rows: the bare thread-sleep floor (std::this_thread::sleep_for 1 ms),
// the platform's sleepMilliseconds(1) on the SDL window (present + event
// pumping), and the idle pass (sleep, pointer and key poll, dispatch).
//
// Needs an X display (run under Xvfb). Counters: cpu_share (CPU seconds per
// wall second, 0.01 = 1% of a core), polls_per_s, and on the pass
// ratio_to_sleep and ratio_to_floor = its cpu_share / those of the two
// baselines.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>

#include "gadgets/event_pass.h"
#include "gadgets/gui.h"
#include "platform/backend_sdl.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace {

constexpr double kSpanSeconds = 5.0;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Measured {
    double cpuShare = 0;
    double pollsPerSecond = 0;
};
double floorShare = 0;
double baselineShare = 0;

double deadline = 0;
int64_t polls = 0;

// Fires when the span is over; counts the polls that reached it.
int32_t timerEvent(Gadget*, int32_t event) {
    if (event != Idle) return 0;
    ++polls;
    return timerSeconds() >= deadline ? 1 : 0;
}

bool openWindow(std::unique_ptr<Backend>& backend, benchmark::State& state) {
    backend = makeSdlBackend();
    if (!openScreen(600, 560, backend.get(), "event pass idle")) {
        state.SkipWithError("no window (is DISPLAY set?)");
        return false;
    }
    return true;
}

// The floor under any 1 ms poll loop: the thread waking a thousand times a
// second, with no window work at all.
void BM_ThreadSleepFloor(benchmark::State& state) {
    Measured m;
    for (auto _ : state) {
        int64_t n = 0;
        auto t0 = std::chrono::steady_clock::now();
        double cpu0 = cpuSeconds(), wall = 0;
        while ((wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
                           .count()) < kSpanSeconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++n;
        }
        m.cpuShare = (cpuSeconds() - cpu0) / wall;
        m.pollsPerSecond = double(n) / wall;
    }
    floorShare = m.cpuShare;
    state.counters["cpu_share"] = m.cpuShare;
    state.counters["polls_per_s"] = m.pollsPerSecond;
}

void BM_SleepBaseline(benchmark::State& state) {
    std::unique_ptr<Backend> backend;
    if (!openWindow(backend, state)) return;
    Measured m;
    for (auto _ : state) {
        int64_t n = 0;
        double cpu0 = cpuSeconds(), t0 = timerSeconds();
        while (timerSeconds() - t0 < kSpanSeconds) {
            sleepMilliseconds(1);
            ++n;
        }
        double wall = timerSeconds() - t0;
        m.cpuShare = (cpuSeconds() - cpu0) / wall;
        m.pollsPerSecond = double(n) / wall;
    }
    baselineShare = m.cpuShare;
    state.counters["cpu_share"] = m.cpuShare;
    state.counters["polls_per_s"] = m.pollsPerSecond;
    closeScreen();
}

void BM_IdleEventPass(benchmark::State& state) {
    std::unique_ptr<Backend> backend;
    if (!openWindow(backend, state)) return;
    Gui* gui = createGui();
    Gadget* g = newGadget(gui);
    g->x = g->y = 0;
    g->width = g->height = 1;
    g->eventRoutine = timerEvent;
    finishGadget(g);
    // Settle the pointer and button phases so only the timer ends the pass.
    for (int i = 0; i < 20; ++i) eventPass(gui, 0, 1);
    gui->pressedGadget = g;

    Measured m;
    for (auto _ : state) {
        polls = 0;
        double cpu0 = cpuSeconds(), t0 = timerSeconds();
        deadline = t0 + kSpanSeconds;
        eventPass(gui, 1, 1);
        double wall = timerSeconds() - t0;
        m.cpuShare = (cpuSeconds() - cpu0) / wall;
        m.pollsPerSecond = double(polls) / wall;
        if (gui->firedGadget != g) state.SkipWithError("the pass ended on input, not the timer");
    }
    state.counters["cpu_share"] = m.cpuShare;
    state.counters["polls_per_s"] = m.pollsPerSecond;
    if (baselineShare > 0) state.counters["ratio_to_sleep"] = m.cpuShare / baselineShare;
    if (floorShare > 0) state.counters["ratio_to_floor"] = m.cpuShare / floorShare;
    destroyGui(gui);
    closeScreen();
}

}  // namespace

BENCHMARK(BM_ThreadSleepFloor)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SleepBaseline)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleEventPass)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
