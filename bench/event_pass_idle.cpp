// CPU cost of the toolkit's idle loop: eventPass(gui, 1, 1) with no input on
// the real SDL2 window, as a share of one core, against two floors measured
// in the same run: a bare loop of 1 ms sleeps (what any 1 ms poll loop costs
// at least) and a thread blocked in poll() (what a loop costs that only wakes
// for input).
//
// The pass is ended the way a user ends an idle maker: after the span another
// X connection sends the window the window manager's close request, which
// arrives as the close button and sets quitRequested. A gadget is left as the
// pressed one (as after a click), so the pass dispatches Idle like the
// maker's main loop after its last click.
//
// Rows: the thread-sleep floor (std::this_thread::sleep_for 1 ms), the
// poll() floor (a pipe nobody writes to), the platform's sleepMilliseconds(1)
// on the SDL window, the idle pass, and the demo's wait for a key
// (waitForKey, ended the same way: the close request is a key).
//
// Needs an X display (run under Xvfb). Counters: cpu_share (CPU seconds per
// wall second, 0.01 = 1% of a core), wakes_per_s (loop turns, or for the pass
// the Idle polls), and on the pass ratio_to_sleep_loop, ratio_to_sleep and
// excess_over_blocked = its cpu_share against the floors and the baseline;
// cpu_share_left_alone and left_alone_to_sleep_loop the same for the span's
// last three seconds, once the window has been left alone (the first second
// after input still pumps every 10 ms for input-method replies).
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "gadgets/event_pass.h"
#include "gadgets/gui.h"
#include "platform/backend_sdl.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

constexpr double kSpanSeconds = 5.0;
// The pass's span starts right after input; from this far into it the window
// counts as left alone (cpu_share_left_alone).
constexpr double kLeftAloneAfter = 2.0;
const char* const kTitle = "event pass idle";

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double sleepLoopShare = 0;
double blockedShare = 0;
double baselineShare = 0;
int64_t idlePolls = 0;

int32_t countIdle(Gadget*, int32_t event) {
    if (event == Idle) ++idlePolls;
    return 0;
}

bool openWindow(std::unique_ptr<Backend>& backend, benchmark::State& state) {
    backend = makeSdlBackend();
    if (!openScreen(600, 560, backend.get(), kTitle)) {
        state.SkipWithError("no window (is DISPLAY set?)");
        return false;
    }
    return true;
}

// A top-level window titled kTitle, searched from the root (no window manager
// reparents it under Xvfb, but look one level deeper in case one does).
Window findWindow(Display* d, Window under, int depth) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, kTitle) == 0) found = children[i];
            XFree(name);
        }
        if (!found && depth > 0) found = findWindow(d, children[i], depth - 1);
    }
    if (children) XFree(children);
    return found;
}

// The process's CPU and wall time when the window had been left alone for a
// while, read by the closing thread in the middle of the pass.
struct Mark {
    double cpu = 0, wall = 0;
};

// After seconds, on a connection of its own, asks the window to close as a
// window manager does; on the way, at markAt, notes the process's CPU time.
// The thread sleeps all the while, costing nothing.
std::thread closeLater(double seconds, double markAt, Mark* mark) {
    return std::thread([seconds, markAt, mark] {
        const double t0 = wallSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(markAt));
        mark->wall = wallSeconds();
        mark->cpu = cpuSeconds();
        std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                      std::chrono::duration<double>(seconds - (mark->wall - t0)));
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        Window w = findWindow(d, DefaultRootWindow(d), 1);
        if (w) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, w, False, NoEventMask, &e);
            XSync(d, False);
        }
        XCloseDisplay(d);
    });
}

// The floor under any 1 ms poll loop: the thread waking a thousand times a
// second, with no window work at all.
void BM_ThreadSleepFloor(benchmark::State& state) {
    double share = 0, wakes = 0;
    for (auto _ : state) {
        int64_t n = 0;
        const double t0 = wallSeconds(), cpu0 = cpuSeconds();
        double wall = 0;
        while ((wall = wallSeconds() - t0) < kSpanSeconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++n;
        }
        share = (cpuSeconds() - cpu0) / wall;
        wakes = double(n) / wall;
    }
    sleepLoopShare = share;
    state.counters["cpu_share"] = share;
    state.counters["wakes_per_s"] = wakes;
}

// The floor of a loop that only wakes for input: blocked in poll() on a pipe
// that nobody writes to, for the whole span.
void BM_BlockedInPollFloor(benchmark::State& state) {
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        const double t0 = wallSeconds(), cpu0 = cpuSeconds();
        pollfd p{fds[0], POLLIN, 0};
        poll(&p, 1, int(kSpanSeconds * 1000));
        share = (cpuSeconds() - cpu0) / (wallSeconds() - t0);
    }
    close(fds[0]);
    close(fds[1]);
    blockedShare = share;
    state.counters["cpu_share"] = share;
}

// The platform's 1 ms sleep on the open window, as the pass used to poll.
void BM_SleepBaseline(benchmark::State& state) {
    std::unique_ptr<Backend> backend;
    if (!openWindow(backend, state)) return;
    double share = 0, wakes = 0;
    for (auto _ : state) {
        int64_t n = 0;
        const double t0 = timerSeconds(), cpu0 = cpuSeconds();
        while (timerSeconds() - t0 < kSpanSeconds) {
            sleepMilliseconds(1);
            ++n;
        }
        const double wall = timerSeconds() - t0;
        share = (cpuSeconds() - cpu0) / wall;
        wakes = double(n) / wall;
    }
    baselineShare = share;
    state.counters["cpu_share"] = share;
    state.counters["wakes_per_s"] = wakes;
    closeScreen();
}

void BM_IdleEventPass(benchmark::State& state) {
    std::unique_ptr<Backend> backend;
    if (!openWindow(backend, state)) return;
    Gui* gui = createGui();
    Gadget* g = newGadget(gui);
    g->x = g->y = 0;
    g->width = g->height = 1;
    g->eventRoutine = countIdle;
    finishGadget(g);
    // Settle the pointer and button phases so only the close request ends
    // the pass.
    for (int i = 0; i < 20; ++i) eventPass(gui, 0, 1);
    gui->pressedGadget = g;

    double share = 0, aloneShare = 0, wakes = 0;
    for (auto _ : state) {
        idlePolls = 0;
        gui->quitRequested = 0;
        Mark mark;
        std::thread closer = closeLater(kSpanSeconds, kLeftAloneAfter, &mark);
        const double t0 = wallSeconds(), cpu0 = cpuSeconds();
        eventPass(gui, 1, 1);
        const double t1 = wallSeconds(), cpu1 = cpuSeconds();
        const double wall = t1 - t0;
        share = (cpu1 - cpu0) / wall;
        aloneShare = (cpu1 - mark.cpu) / (t1 - mark.wall);
        wakes = double(idlePolls) / wall;
        closer.join();
        if (gui->quitRequested != 1 || wall < kSpanSeconds * 0.9)
            state.SkipWithError("the pass ended on other input than the close request");
    }
    state.counters["cpu_share"] = share;
    state.counters["cpu_share_left_alone"] = aloneShare;
    state.counters["wakes_per_s"] = wakes;
    if (sleepLoopShare > 0) {
        state.counters["ratio_to_sleep_loop"] = share / sleepLoopShare;
        state.counters["left_alone_to_sleep_loop"] = aloneShare / sleepLoopShare;
    }
    if (baselineShare > 0) state.counters["ratio_to_sleep"] = share / baselineShare;
    state.counters["excess_over_blocked"] = share - blockedShare;
    destroyGui(gui);
    closeScreen();
}

// The demo between its pages: waitForKey on the open window with nobody
// typing, until the close request arrives as a key.
void BM_WaitForKey(benchmark::State& state) {
    std::unique_ptr<Backend> backend;
    if (!openWindow(backend, state)) return;
    // Let the window's first events (mapping, exposure) come and go.
    for (int i = 0; i < 20; ++i) {
        int32_t x, y, b;
        pollPointer(x, y, b);
        pollKey();
        sleepMilliseconds(1);
    }
    double share = 0, aloneShare = 0;
    for (auto _ : state) {
        Mark mark;
        std::thread closer = closeLater(kSpanSeconds, kLeftAloneAfter, &mark);
        const double t0 = wallSeconds(), cpu0 = cpuSeconds();
        waitForKey();
        const double t1 = wallSeconds(), cpu1 = cpuSeconds();
        const double wall = t1 - t0;
        share = (cpu1 - cpu0) / wall;
        aloneShare = (cpu1 - mark.cpu) / (t1 - mark.wall);
        closer.join();
        if (wall < kSpanSeconds * 0.9) state.SkipWithError("the wait ended before the close request");
    }
    state.counters["cpu_share"] = share;
    state.counters["cpu_share_left_alone"] = aloneShare;
    if (sleepLoopShare > 0) state.counters["ratio_to_sleep_loop"] = share / sleepLoopShare;
    if (baselineShare > 0) state.counters["ratio_to_sleep"] = share / baselineShare;
    state.counters["excess_over_blocked"] = share - blockedShare;
    closeScreen();
}

}  // namespace

BENCHMARK(BM_ThreadSleepFloor)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BlockedInPollFloor)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SleepBaseline)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleEventPass)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WaitForKey)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
