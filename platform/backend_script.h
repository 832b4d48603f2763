// Headless backend for tests. A script is a timeline of input steps on a
// virtual clock that advances only through sleeps. Each input step happens
// gap milliseconds (default 10) after the one before it, or after the time
// given by wait(). When the program polls, every step whose time has come is
// applied (at most one change per button per poll; keys queue, one per
// pollKey). Callbacks run when their time comes, before later steps.
//
// waitForInput() moves the clock straight to the next step (or to the end of
// its limit) instead of through every millisecond in between; pollCount()
// tells how often the program polled, so a test can see an idle wait block.
//
// When the script has run dry, the next key poll reports the close button
// (255 107) once. If the program goes on polling for more than dryLimitMs of
// virtual time after that (a modal loop that ignores the close button), or
// polls 10 million times without the clock moving, the backend prints what
// happened and aborts, so the test fails loudly instead of hanging.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/backend.h"
#include "platform/image.h"

class ScriptBackend : public Backend {
public:
    ScriptBackend();
    ~ScriptBackend() override;

    // ---- Script steps; each returns *this so steps chain.

    ScriptBackend& move(int32_t x, int32_t y);
    // Pointer to (x, y). A position outside the opened window (negative, or
    // at or past its width or height) is reported as -1, -1.
    ScriptBackend& press(int32_t buttons = 1);           // button bits down
    ScriptBackend& release(int32_t buttons = 1);         // button bits up
    ScriptBackend& click(int32_t x, int32_t y);          // move, press, release
    ScriptBackend& type(const std::string& bytes);       // one key per byte
    ScriptBackend& typeText(const std::string& utf8);
    // Text as a keyboard sends it (UTF-8), one key per character, as the real
    // window turns typed text into keys: its code page 437 byte ("?" where
    // code page 437 lacks it) with the character beside it.
    ScriptBackend& wheel(int32_t notches, bool shift = false);
    // The wheel turned by notches: > 0 towards the end (down), < 0 back; with
    // shift the notches go across (> 0 to the right).
    ScriptBackend& key(uint8_t code);                    // special key 255 + code
    ScriptBackend& closeRequest();                       // the close button, 255 107
    ScriptBackend& wait(int32_t ms);                     // let virtual time pass
    ScriptBackend& call(std::function<void()> callback);
    // Runs callback at the end of a pending wait (else with the step before
    // it), from inside the poll or sleep that reaches its time; the next
    // input step follows after the gap.
    ScriptBackend& gap(int32_t ms);                      // spacing of later steps

    // ---- The end of the script

    void setCloseWhenDry(bool on);
    // Whether to send the close button when the script runs dry (default true).
    void setDryLimitMs(int32_t ms);  // default 10000
    bool scriptDone() const;          // every step applied

    // ---- What the window would show: the last presented frame, and how often

    const Image* presentedFrame() const;
    int64_t presentCount() const;
    double now() const;  // virtual seconds
    int64_t pollCount() const;  // pointer polls so far

    // ---- Backend

    bool open(int32_t width, int32_t height, const std::string& title) override;
    void close() override;
    void present(const Image& frame) override;
    void pollPointer(int32_t& x, int32_t& y, int32_t& buttons) override;
    void pollWheel(int32_t& across, int32_t& down) override;
    void holdBackButtons() override;
    std::string pollKey() override;
    std::string lastKeyTyped() const override;
    double seconds() override;
    void sleepMilliseconds(int32_t ms) override;
    bool waitForInput(int32_t maxMs) override;

private:
    struct State;
    std::unique_ptr<State> s;
};
