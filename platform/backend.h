// The window behind the screen. Two backends exist: the SDL2 window users run
// (backend_sdl.h) and the scripted headless one tests drive (backend_script.h).
// Only screen.cpp and the backends themselves call these routines.
#pragma once
#include <cstdint>
#include <string>
#include "platform/image.h"

struct Backend {
    virtual ~Backend() = default;

    virtual bool open(int32_t width, int32_t height, const std::string& title) = 0;
    // Opens the window of width x height pixels; false when it cannot.
    virtual void close() = 0;

    virtual void present(const Image& frame) = 0;
    // Shows the frame (the screen image) in the window.

    virtual void pollPointer(int32_t& x, int32_t& y, int32_t& buttons) = 0;
    // Reads the pointer: position (negative outside the window) and button bits
    // (left 1, right 2, middle 4). Queued button changes are handed out at most
    // one change per button per call, so a press and release between two polls
    // is seen as pressed, then released.

    virtual void pollWheel(int32_t& across, int32_t& down) {
        // Takes the wheel notches the pointer polls so far have reached: across
        // > 0 to the right, down > 0 towards the end. A wheel turn ends a pointer
        // poll, so the position last read is where it turned.
        across = 0;
        down = 0;
    }

    virtual void holdBackButtons() {}
    // The buttons down at the last poll read as up until they are released.

    virtual std::string pollKey() = 0;
    // Next key: "" when none, one byte, or 255 followed by a code
    // (close button: 255 107). Typed text comes as code page 437 bytes.

    virtual std::string lastKeyTyped() const { return {}; }
    // The character the key last handed out by pollKey was typed as (UTF-8),
    // beside its code page 437 byte ("?" for a letter code page 437 lacks);
    // "" for a special key, a control byte, or no key.

    virtual double seconds() = 0;
    // Seconds since some fixed start.
    virtual void sleepMilliseconds(int32_t ms) = 0;

    virtual bool waitForInput(int32_t maxMs) {
        // Blocks until the next poll may have input to hand out (a key, a pointer
        // change, the close button) or maxMs have passed. True when it ended
        // because of input, which may turn out to be none the program sees.
        // Whatever the window needs meanwhile (a repaint after exposure, the
        // window system's upkeep) it does inside the wait. A backend that cannot
        // wait for its input sleeps 1 ms and reports input, so callers poll
        // every millisecond as before.
        sleepMilliseconds(maxMs < 1 ? maxMs : 1);
        return true;
    }
};
