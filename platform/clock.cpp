/*
 * Tells time and sleeps through the screen's backend while there is one and through the standard
 * library otherwise, except steadyMicroseconds, which reads the machine's clock either way.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

#include "platform/screen_internal.h"

namespace {
const auto kStart = std::chrono::steady_clock::now();
}

double timerSeconds() {
    if (Backend* backend = screenBackend()) return backend->seconds();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStart).count();
}

void sleepMilliseconds(int32_t ms) {
    Backend* backend = screenBackend();
    if (backend == nullptr) {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // Flushing first lets the latest drawing show during the wait.
    flushScreen();
    backend->sleepMilliseconds(ms);
}

int64_t steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - kStart).count();
}
