// The scripted backend: a timeline of steps on a virtual clock, handed out
// as input by the polls and sleeps that reach their time.
//
// Sections: a step; the state (scheduling steps, applying the due ones,
// the watch for a program that outlives its script); the script steps
// (move ... gap); the end of the script and what the window would show;
// the Backend routines.
#include "platform/backend_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/codepage437.h"
#include "platform/pointer_queue.h"

namespace {

constexpr int64_t kStuckPollLimit = 10'000'000;
const std::string kCloseKey("\xFF\x6B", 2);

enum class StepKind { Move, Buttons, Wheel, Key, Call };

struct Step {
    StepKind kind = StepKind::Move;
    int64_t timeMs = 0;
    int32_t x = 0, y = 0;       // Move; Wheel: notches, shift (y != 0)
    int32_t mask = 0;           // Buttons: the bits that change
    bool down = false;          // Buttons: pressed or released
    std::string key;            // Key
    std::string typed;          // Key: the character typed, UTF-8 ("" for none)
    std::function<void()> callback;  // Call
};

[[noreturn]] void failLoudly(const char* what, long long value) {
    std::fprintf(stderr, what, value);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

struct ScriptBackend::State {
    std::vector<Step> steps;
    size_t nextStep = 0;
    int64_t cursorMs = 0;        // time of the last scheduled step
    int64_t pendingWaitMs = -1;  // set by wait(): replaces the gap before the next step
    int32_t gapMs = 10;

    int64_t clockMs = 0;
    int64_t pollsSinceClockMoved = 0;
    int64_t polls = 0;

    bool opened = false;
    int32_t width = 0, height = 0;

    PointerQueue pointer;  // changes not yet seen, and what the program has been shown
    struct QueuedKey {
        std::string key, typed;
    };
    std::deque<QueuedKey> keyQueue;
    std::string lastTyped;  // of the key pollKey handed out last
    int32_t scriptedButtons = 0;  // button bits as the script has set them so far

    bool closeWhenDry = true;
    bool closeSent = false;
    int32_t dryLimitMs = 10000;
    int64_t dryStartMs = -1;

    std::vector<uint8_t> framePixels;
    Image frame;
    int64_t presents = 0;

    int64_t nextInputTime() {
        int64_t delay = pendingWaitMs >= 0 ? pendingWaitMs : gapMs;
        pendingWaitMs = -1;
        cursorMs += delay;
        return cursorMs;
    }

    void add(Step step) { steps.push_back(std::move(step)); }

    // A new input step of this kind, one gap (or the pending wait) after the
    // last; the caller fills in its values at once.
    Step& addInput(StepKind kind) {
        Step step;
        step.kind = kind;
        step.timeMs = nextInputTime();
        steps.push_back(std::move(step));
        return steps.back();
    }

    bool dry() const {
        return nextStep == steps.size() && keyQueue.empty() && pointer.empty();
    }

    // Whether the next poll has something to hand out.
    bool inputWaiting() const {
        return !keyQueue.empty() || !pointer.empty() || (dry() && closeWhenDry && !closeSent);
    }

    void advanceTo(int64_t ms) {
        if (ms <= clockMs) return;
        clockMs = ms;
        pollsSinceClockMoved = 0;
    }

    // Moves every step whose time has come into the queues, running callbacks
    // in their turn. The index advances before a callback runs, so a callback
    // that polls or adds steps sees a consistent script.
    void applyDue() {
        while (nextStep < steps.size() && steps[nextStep].timeMs <= clockMs) {
            Step step = std::move(steps[nextStep]);
            ++nextStep;
            switch (step.kind) {
            case StepKind::Move:
                pointer.move(step.x, step.y);
                break;
            case StepKind::Buttons:
                scriptedButtons = step.down ? (scriptedButtons | step.mask)
                                            : (scriptedButtons & ~step.mask);
                pointer.buttons(step.mask, step.down);
                break;
            case StepKind::Wheel:
                pointer.wheel(0, step.x, step.y != 0);
                break;
            case StepKind::Key:
                keyQueue.push_back({step.key, step.typed});
                break;
            case StepKind::Call:
                if (step.callback) step.callback();
                break;
            }
        }
    }

    void countPoll() {
        if (++pollsSinceClockMoved >= kStuckPollLimit)
            failLoudly("ScriptBackend: %lld polls without the virtual clock moving; the program "
                       "polls in a loop that never sleeps", static_cast<long long>(kStuckPollLimit));
    }

    // Watches for a program that keeps running after its script ended.
    void watchDry(bool polling) {
        if (!dry()) {
            dryStartMs = -1;
            closeSent = false;
            return;
        }
        if (dryStartMs < 0) {
            if (polling) dryStartMs = clockMs;
            return;
        }
        if (clockMs - dryStartMs > dryLimitMs)
            failLoudly("ScriptBackend: the script ran dry %lld ms ago (virtual time) and the "
                       "program is still running; a loop that ignores the close button?",
                       static_cast<long long>(clockMs - dryStartMs));
    }
};

ScriptBackend::ScriptBackend() : s(std::make_unique<State>()) {}
ScriptBackend::~ScriptBackend() = default;

ScriptBackend& ScriptBackend::move(int32_t x, int32_t y) {
    Step& step = s->addInput(StepKind::Move);
    step.x = x;
    step.y = y;
    return *this;
}

ScriptBackend& ScriptBackend::press(int32_t buttons) {
    Step& step = s->addInput(StepKind::Buttons);
    step.mask = buttons;
    step.down = true;
    return *this;
}

ScriptBackend& ScriptBackend::release(int32_t buttons) {
    Step& step = s->addInput(StepKind::Buttons);
    step.mask = buttons;
    step.down = false;
    return *this;
}

ScriptBackend& ScriptBackend::click(int32_t x, int32_t y) {
    return move(x, y).press(1).release(1);
}

ScriptBackend& ScriptBackend::type(const std::string& bytes) {
    for (char c : bytes) s->addInput(StepKind::Key).key = std::string(1, c);
    return *this;
}

ScriptBackend& ScriptBackend::typeText(const std::string& utf8) {
    for (TypedKey& k : keysFromTypedText(utf8)) {
        Step& step = s->addInput(StepKind::Key);
        step.key = std::string(1, k.byte);
        step.typed = std::move(k.utf8);
    }
    return *this;
}

ScriptBackend& ScriptBackend::wheel(int32_t notches, bool shift) {
    Step& step = s->addInput(StepKind::Wheel);
    step.x = notches;
    step.y = shift ? 1 : 0;
    return *this;
}

ScriptBackend& ScriptBackend::key(uint8_t code) {
    std::string& k = s->addInput(StepKind::Key).key;
    k = std::string(1, static_cast<char>(0xFF));
    k.push_back(static_cast<char>(code));
    return *this;
}

ScriptBackend& ScriptBackend::closeRequest() { return key(107); }

ScriptBackend& ScriptBackend::wait(int32_t ms) {
    if (ms < 0) ms = 0;
    s->pendingWaitMs = (s->pendingWaitMs < 0 ? 0 : s->pendingWaitMs) + ms;
    return *this;
}

// A callback runs at the end of a pending wait, or together with the step
// before it; the next input step then follows after the usual gap.
ScriptBackend& ScriptBackend::call(std::function<void()> callback) {
    if (s->pendingWaitMs >= 0) {
        s->cursorMs += s->pendingWaitMs;
        s->pendingWaitMs = -1;
    }
    Step step;
    step.kind = StepKind::Call;
    step.timeMs = s->cursorMs;
    step.callback = std::move(callback);
    s->add(std::move(step));
    return *this;
}

ScriptBackend& ScriptBackend::gap(int32_t ms) {
    s->gapMs = ms < 0 ? 0 : ms;
    return *this;
}

void ScriptBackend::setCloseWhenDry(bool on) { s->closeWhenDry = on; }
void ScriptBackend::setDryLimitMs(int32_t ms) { s->dryLimitMs = ms < 0 ? 0 : ms; }
bool ScriptBackend::scriptDone() const { return s->nextStep == s->steps.size(); }

const Image* ScriptBackend::presentedFrame() const { return s->presents > 0 ? &s->frame : nullptr; }
int64_t ScriptBackend::presentCount() const { return s->presents; }
double ScriptBackend::now() const { return static_cast<double>(s->clockMs) / 1000.0; }
int64_t ScriptBackend::pollCount() const { return s->polls; }

bool ScriptBackend::open(int32_t width, int32_t height, const std::string&) {
    if (width < 1 || height < 1) return false;
    s->opened = true;
    s->width = width;
    s->height = height;
    return true;
}

// The last frame stays available after close, so a test can inspect what the
// program showed before it ended.
void ScriptBackend::close() { s->opened = false; }

void ScriptBackend::present(const Image& frame) {
    if (frame.width < 1 || frame.height < 1 || !frame.pixels) return;
    size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    s->framePixels.resize(rowBytes * static_cast<size_t>(frame.height));
    for (int32_t row = 0; row < frame.height; ++row)
        std::memcpy(s->framePixels.data() + rowBytes * row,
                    frame.pixels + static_cast<int64_t>(row) * frame.pitch, rowBytes);
    s->frame.width = frame.width;
    s->frame.height = frame.height;
    s->frame.pitch = static_cast<int32_t>(rowBytes);
    s->frame.pixels = s->framePixels.data();
    ++s->presents;
}

void ScriptBackend::pollPointer(int32_t& x, int32_t& y, int32_t& buttons) {
    ++s->polls;
    s->countPoll();
    s->applyDue();
    s->pointer.poll(s->opened ? s->width : 0, s->opened ? s->height : 0);
    s->watchDry(true);
    x = s->pointer.x;
    y = s->pointer.y;
    buttons = s->pointer.pressedButtons();
}

void ScriptBackend::pollWheel(int32_t& across, int32_t& down) {
    s->pointer.takeWheel(across, down);
}

void ScriptBackend::holdBackButtons() { s->pointer.holdBack(); }

std::string ScriptBackend::pollKey() {
    s->countPoll();
    s->applyDue();
    s->lastTyped.clear();
    if (!s->keyQueue.empty()) {
        std::string k = std::move(s->keyQueue.front().key);
        s->lastTyped = std::move(s->keyQueue.front().typed);
        s->keyQueue.pop_front();
        s->watchDry(true);
        return k;
    }
    s->watchDry(true);
    if (s->dry() && s->closeWhenDry && !s->closeSent) {
        s->closeSent = true;
        return kCloseKey;
    }
    return "";
}

std::string ScriptBackend::lastKeyTyped() const { return s->lastTyped; }

double ScriptBackend::seconds() { return now(); }

void ScriptBackend::sleepMilliseconds(int32_t ms) {
    if (ms > 0) s->advanceTo(s->clockMs + ms);
    s->applyDue();
    s->watchDry(false);
}

bool ScriptBackend::waitForInput(int32_t maxMs) {
    s->applyDue();
    if (s->inputWaiting()) return true;
    const int64_t limit = s->clockMs + (maxMs > 0 ? maxMs : 0);
    const bool stepComes = s->nextStep < s->steps.size() && s->steps[s->nextStep].timeMs <= limit;
    s->advanceTo(stepComes ? s->steps[s->nextStep].timeMs : limit);
    s->applyDue();
    s->watchDry(false);
    return stepComes;
}
