// The real window on SDL2. This is the only file that includes SDL.
//
// Sections: SDL's buttons and keys in our codes (buttonBit, keypadCode,
// keyByte); SdlBackend: opening and closing the window, presenting,
// polling, sleeping and waiting for input (on the X connection's socket
// where there is one, else in SDL's own wait), the video driver, pumping
// and handling events; makeSdlBackend.
#include "platform/backend_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "platform/codepage437.h"
#include "platform/pointer_queue.h"
#include "platform/pump_gate.h"

namespace {

const std::string kCloseKey("\xFF\x6B", 2);

int32_t buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// The keypad's second functions, which it has with NumLock off: the main
// block's special key codes; 0 for other keys. By scancode, since SDL gives
// the keypad the same key names whatever NumLock says.
int32_t keypadCode(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_KP_PERIOD: return 83;
    default: return 0;
    }
}

// Keys that produce no text: one control byte, or 255 + code; 0 for others.
int32_t keyByte(const SDL_Keysym& key, bool& extended) {
    extended = false;
    const SDL_Keycode sym = key.sym;
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB:
        // Shift+Tab is a special key of its own, as on the PC keyboard.
        if ((key.mod & KMOD_SHIFT) == 0) return 9;
        extended = true;
        return 15;
    case SDLK_ESCAPE: return 27;
    case SDLK_a:
        // Ctrl+A gives no text; it selects a field's whole text.
        if ((key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0) return 1;
        break;
    default: break;
    }
    extended = true;
    // With NumLock on the keypad types digits and a point, which come as text.
    if (const int32_t code = keypadCode(key.scancode)) return (key.mod & KMOD_NUM) ? 0 : code;
    switch (sym) {
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return 59 + static_cast<int32_t>(sym - SDLK_F1);
    extended = false;
    return 0;
}

class SdlBackend : public Backend {
public:
    explicit SdlBackend(std::string* openError)
        : start_(std::chrono::steady_clock::now()), openError_(openError) {}
    ~SdlBackend() override { close(); }

    bool open(int32_t width, int32_t height, const std::string& title) override {
        close();
        if (width < 1 || height < 1) return false;
        // Signals keep their usual meaning: a kill ends the program even inside
        // a modal loop that ignores the close button.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's close button arrives as a window event only, not twice.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // The native framebuffer (shared memory on X11) without probing OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        chooseVideoDriver();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failed();
        videoUp_ = true;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_SHOWN);
        // The software renderer shows every pixel exactly as drawn.
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return failed();
        // The alpha byte carries coverage in our images; the window shows RGB only.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        width_ = width;
        height_ = height;
        SDL_StartTextInput();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        findXConnection();
        if (openError_) openError_->clear();
        return true;
    }

    void close() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        if (videoUp_) {
            SDL_StopTextInput();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
            videoUp_ = false;
        }
        pointer_.clear();
        keyQueue_.clear();
#if defined(SDL_VIDEO_DRIVER_X11)
        xDisplay_ = nullptr;
#endif
        if (xWait_ >= 0) ::close(xWait_);
        xWait_ = -1;
        gate_ = PumpGate{};
        pointerJustPolled_ = false;
    }

    void present(const Image& frame) override {
        if (!texture_ || !frame.pixels) return;
        SDL_Rect area{0, 0, std::min(frame.width, width_), std::min(frame.height, height_)};
        if (area.w < 1 || area.h < 1) return;
        SDL_UpdateTexture(texture_, &area, frame.pixels, frame.pitch);
        show();
    }

    void pollPointer(int32_t& x, int32_t& y, int32_t& buttons) override {
        pumpUnlessQuiet();
        pointerJustPolled_ = true;
        pointer_.poll(width_, height_);
        x = pointer_.x;
        y = pointer_.y;
        buttons = pointer_.pressedButtons();
    }

    std::string pollKey() override {
        // A poll reads the pointer and then the key at once: the events the
        // pointer poll just took in serve both, which halves the idle cost.
        if (!pointerJustPolled_) pumpUnlessQuiet();
        pointerJustPolled_ = false;
        lastTyped_.clear();
        if (keyQueue_.empty()) return "";
        std::string k = std::move(keyQueue_.front().key);
        lastTyped_ = std::move(keyQueue_.front().typed);
        keyQueue_.pop_front();
        return k;
    }

    std::string lastKeyTyped() const override { return lastTyped_; }

    double seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    // Sleeps in slices of at most 10 ms, pumping between them, so a long
    // sleep does not freeze the window. No pump before the first slice or
    // after the last: the poll after the sleep pumps unless the sleep proved
    // that nothing arrived.
    void sleepMilliseconds(int32_t ms) override {
        pointerJustPolled_ = false;
        gate_.sleepStarts();
        if (ms <= 0) {
            pump();
            return;
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (bool first = true;; first = false) {
            // Whole milliseconds rounded up: a truncated remainder would turn
            // a 1 ms sleep into none and the idle loop into a busy one.
            auto now = std::chrono::steady_clock::now();
            auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(end - now).count();
            if (leftUs <= 0) break;
            if (!first) {
                pump();
                now = std::chrono::steady_clock::now();
            }
            sleepSlice(now, static_cast<int32_t>(std::min<int64_t>((leftUs + 999) / 1000, 10)));
        }
    }

    // Pumps and waits until one of our queues holds something for the next
    // poll. On X11 it blocks on the connection's socket, waking early only to
    // pump when the gate says a quiet window is due; other drivers block in
    // SDL's own wait.
    bool waitForInput(int32_t maxMs) override {
        pointerJustPolled_ = false;
        gate_.sleepStarts();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(maxMs, 0));
        for (;;) {
            if (!keyQueue_.empty() || !pointer_.empty()) return true;
            if (!videoUp_) {
                std::this_thread::sleep_until(end);  // no window, no input: never spin
                return false;
            }
            const auto now = std::chrono::steady_clock::now();
            const bool timedOut = now >= end;
            if (xWait_ < 0) {
                if (timedOut) return false;
                waitForSdlEvent(end - now);
            } else if (eventsQueued()) {
                pump();
            } else if (timedOut) {
                gate_.quietSlice();
                return false;
            } else if (!waitOnXConnection(now, std::min(end, gate_.pumpDue()))) {
                return true;  // the connection cannot be waited on: poll as without a wait
            }
        }
    }

private:
    // Blocks on the X socket until it is readable or `until`, then pumps if
    // anything arrived or the gate wants a pump. False when the socket hung
    // up or the wait failed (the caller then stops waiting).
    bool waitOnXConnection(std::chrono::steady_clock::time_point now,
                           std::chrono::steady_clock::time_point until) {
        const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
        // Rounded up, so the wait never ends just before its time and spins.
        const int timeoutMs = static_cast<int>(std::max<int64_t>((leftUs + 999) / 1000, 0));
        epoll_event ready{};
        const int n = epoll_wait(xWait_, &ready, 1, timeoutMs);
        if (n < 0 && errno != EINTR) {
            SDL_Delay(1);
            return false;
        }
        if (n > 0 && (ready.events & (EPOLLHUP | EPOLLERR))) {
            SDL_Delay(1);
            return false;
        }
        if (n != 0 || std::chrono::steady_clock::now() >= gate_.pumpDue()) pump();
        return true;
    }

    // Drivers without a socket of ours: SDL's own wait, for at most `left`
    // rounded up to whole milliseconds, then whatever else is queued.
    void waitForSdlEvent(std::chrono::steady_clock::duration left) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, static_cast<int>(std::clamp<int64_t>((us + 999) / 1000, 1, INT32_MAX))))
            return;
        handle(e);
        pump();
    }

    // Unless SDL_VIDEODRIVER names a driver: X11, or Wayland when a Wayland
    // display is named. SDL's other fallbacks (an invisible offscreen window,
    // the console) would leave the program running with nothing to show.
    static void chooseVideoDriver() {
        if (SDL_getenv("SDL_VIDEODRIVER")) return;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    }

    // Why open() failed, for the caller, then everything undone; answers false.
    bool failed() {
        if (openError_) {
            *openError_ = SDL_GetError();
            if (openError_->empty()) *openError_ = "unknown SDL error";
            // SDL says only "x11 not available" when the display cannot be
            // reached: name the display it was asked for.
            if (!videoUp_ && !SDL_getenv("SDL_VIDEODRIVER")) {
                const char* display = SDL_getenv("DISPLAY");
                const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
                *openError_ += display && *display ? std::string(" (DISPLAY=") + display
                                                   : std::string(" (DISPLAY is not set");
                if (wayland) *openError_ += std::string(", WAYLAND_DISPLAY=") + wayland;
                *openError_ += ")";
            }
        }
        close();
        return false;
    }

    // On X11 the connection's socket is where all window input arrives, so a
    // sleep can wait on it and an idle poll can skip the pump (PumpGate).
    // Other drivers, or no window-system info, keep a pump at every poll.
    void findXConnection() {
#if defined(SDL_VIDEO_DRIVER_X11)
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0) return;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11 ||
            !info.info.x11.display)
            return;
        // epoll rather than poll: the socket is registered once, so an idle
        // wait costs no more than a bare sleep.
        const int wait = epoll_create1(EPOLL_CLOEXEC);
        if (wait < 0) return;
        epoll_event readable{};
        readable.events = EPOLLIN;
        if (epoll_ctl(wait, EPOLL_CTL_ADD, ConnectionNumber(info.info.x11.display), &readable) != 0) {
            ::close(wait);
            return;
        }
        xDisplay_ = info.info.x11.display;
        xWait_ = wait;
#endif
    }

    // Whether Xlib or SDL holds events already read off the socket, which a
    // wait on the socket would not see. Neither check does any I/O.
    bool eventsQueued() {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (XEventsQueued(xDisplay_, QueuedAlready) != 0) return true;
#endif
        return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // One slice of a sleep, ms long from start. On X11 it waits on the
    // socket, so an idle slice is one system call and tells the gate the next
    // poll may skip its pump; input arriving early only marks the pump as
    // needed and the slice is slept out, so auto-repeat and timers keep their
    // pace.
    void sleepSlice(std::chrono::steady_clock::time_point start, int32_t ms) {
        if (xWait_ < 0) {
            SDL_Delay(static_cast<uint32_t>(ms));
            return;
        }
        const auto end = start + std::chrono::milliseconds(ms);
        if (eventsQueued()) {
            gate_.disturbed();
            std::this_thread::sleep_until(end);
            return;
        }
        epoll_event ready;
        if (epoll_wait(xWait_, &ready, 1, ms) == 0) {
            gate_.quietSlice();
            return;
        }
        // Readable, hung up or interrupted: the pump sorts it out.
        gate_.disturbed();
        std::this_thread::sleep_until(end);
    }

    void pumpUnlessQuiet() {
        if (xWait_ < 0 || gate_.mustPump(std::chrono::steady_clock::now())) pump();
    }

    void show() {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        gate_.disturbed();
    }

    void pump() {
        if (!videoUp_) return;
        SDL_Event e;
        bool tookEvents = false;
        while (SDL_PollEvent(&e)) {
            handle(e);
            tookEvents = true;
        }
        if (xWait_ >= 0) gate_.pumped(std::chrono::steady_clock::now(), tookEvents);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_MOUSEMOTION:
            pointer_.move(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int32_t bit = buttonBit(e.button.button);
            if (!bit) break;
            pointer_.move(e.button.x, e.button.y);
            pointer_.buttons(bit, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE)
                pointer_.move(-1, -1);
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                keyQueue_.push_back({kCloseKey, {}});
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && texture_)
                show();
            break;
        case SDL_QUIT:
            keyQueue_.push_back({kCloseKey, {}});
            break;
        case SDL_TEXTINPUT:
            typed(e.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            keyEvent(e.key);
            break;
        case SDL_MOUSEWHEEL:
            wheelEvent(e.wheel);
            break;
        default:
            break;
        }
    }

    // Each typed character as its code page 437 byte ("?" for one it lacks)
    // with the character itself beside it.
    void typed(const char* text) {
        for (TypedKey& k : keysFromTypedText(text))
            keyQueue_.push_back({std::string(1, k.byte), std::move(k.utf8)});
    }

    void keyEvent(const SDL_KeyboardEvent& key) {
        // The Shift state in event order, for the wheel events among them.
        shiftHeld_ = (key.keysym.mod & KMOD_SHIFT) != 0;
        if (key.type != SDL_KEYDOWN) return;
        bool extended;
        const int32_t b = keyByte(key.keysym, extended);
        if (!b) return;
        std::string k;
        if (extended) k.push_back(static_cast<char>(0xFF));
        k.push_back(static_cast<char>(b));
        keyQueue_.push_back({k, {}});
    }

    // SDL counts a turn away from the user as y > 0; ours is the other way.
    // A flipped ("natural") wheel stays as the system reports it: that is the
    // direction its user chose.
    void wheelEvent(const SDL_MouseWheelEvent& wheel) {
        pointer_.wheel(wheel.x, -wheel.y, shiftHeld_);
    }

    void pollWheel(int32_t& across, int32_t& down) override { pointer_.takeWheel(across, down); }

    void holdBackButtons() override { pointer_.holdBack(); }

    std::chrono::steady_clock::time_point start_;
    std::string* openError_;  // not owned; may be null
    bool shiftHeld_ = false;
    bool videoUp_ = false;
    bool pointerJustPolled_ = false;  // the key poll shares the pointer poll's pump
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* xDisplay_ = nullptr;
#endif
    int xWait_ = -1;  // epoll on the X connection's socket; -1 on other drivers
    PumpGate gate_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    PointerQueue pointer_;  // changes not yet seen, and what the program has been shown
    struct QueuedKey {
        std::string key, typed;
    };
    std::deque<QueuedKey> keyQueue_;
    std::string lastTyped_;  // of the key pollKey handed out last
};

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(std::string* openError) {
    return std::make_unique<SdlBackend>(openError);
}
