// Pieces of the screen shared inside platform/ only (drawing, text, input,
// clock); nothing outside this folder includes it.
#pragma once
#include "platform/backend.h"
#include "platform/image.h"
#include "platform/screen.h"

Backend* screenBackend();
// The backend of the open screen, or null when none is open.

// Holds the screen lock for the lifetime of a drawing call whose target is
// the screen; any other image needs no lock.
struct ScreenLockGuard {
    bool held;
    explicit ScreenLockGuard(const Image* target) {
        held = target != nullptr && target == screen();
        if (held) lockScreen();
    }
    ~ScreenLockGuard() {
        if (held) unlockScreen();
    }
    ScreenLockGuard(const ScreenLockGuard&) = delete;
    ScreenLockGuard& operator=(const ScreenLockGuard&) = delete;
};
