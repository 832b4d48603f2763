/*
 * Input calls are passed to the screen's backend, looked up afresh each time, with a neutral
 * answer when there is none. Calls that poll the pointer or keys, or wait, flush the screen first,
 * so the user sees the current frame before answering it.
 */
#include "platform/input.h"

#include "platform/clock.h"
#include "platform/screen_internal.h"

void pollPointer(int32_t& x, int32_t& y, int32_t& buttons) {
    Backend* backend = screenBackend();
    if (backend == nullptr) {
        x = -1;
        y = -1;
        buttons = 0;
        return;
    }
    flushScreen();
    backend->pollPointer(x, y, buttons);
}

void holdBackButtons() {
    if (Backend* backend = screenBackend()) backend->holdBackButtons();
}

void pollWheel(int32_t& across, int32_t& down) {
    Backend* backend = screenBackend();
    if (backend == nullptr) {
        across = 0;
        down = 0;
        return;
    }
    // Needs no flush: it collects notches that earlier pointer polls reached.
    backend->pollWheel(across, down);
}

std::string pollKey() {
    Backend* backend = screenBackend();
    if (backend == nullptr) return "";
    flushScreen();
    return backend->pollKey();
}

std::string lastKeyTyped() {
    Backend* backend = screenBackend();
    return backend == nullptr ? std::string() : backend->lastKeyTyped();
}

bool waitForInput(int32_t maxMs) {
    Backend* backend = screenBackend();
    if (backend == nullptr) {
        // Sleeping keeps a caller that loops on this from spinning.
        sleepMilliseconds(maxMs);
        return false;
    }
    flushScreen();
    return backend->waitForInput(maxMs);
}

void waitForKey() {
    // Without a window no key can ever come.
    while (Backend* backend = screenBackend()) {
        flushScreen();
        // Polled before waiting, so a key already queued returns at once.
        if (!backend->pollKey().empty()) return;
        // The pointer's changes are taken and dropped: left queued they
        // would end every wait at once.
        int32_t x, y, buttons, across, down;
        backend->pollPointer(x, y, buttons);
        backend->pollWheel(across, down);
        // The time limit makes the loop look for the backend again even without input.
        backend->waitForInput(1000);
    }
}
