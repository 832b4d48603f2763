// The SDL2 window's input translation, fed with synthetic SDL events under
// SDL's dummy video driver (no display needed). The real window under X is
// covered by tests/realwindow.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend_sdl.h"

namespace {

const std::string kClose("\xFF\x6B", 2);

std::string ext(int code) { return std::string(1, '\xFF') + static_cast<char>(code); }

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        backend = makeSdlBackend();
        ASSERT_TRUE(backend->open(64, 48, "test"));
        drain();
    }
    void TearDown() override { backend->close(); }

    // Throws away what SDL itself queued at start-up (window shown and so on).
    void drain() {
        int32_t x, y, b;
        for (int i = 0; i < 8; ++i) backend->pollPointer(x, y, b);
        while (!backend->pollKey().empty()) {}
    }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    static void button(uint8_t which, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    static void window(uint8_t event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        push(e);
    }
    static void keyDown(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        push(e);
    }
    static void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
        push(e);
    }

    std::string pointer() {
        int32_t x, y, b;
        backend->pollPointer(x, y, b);
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(b);
    }

    std::unique_ptr<Backend> backend;
};

TEST_F(SdlBackendTest, PointerOutsideTheWindowIsNegative) {
    struct Row { int x, y; const char* expected; };
    const Row rows[] = {
        {10, 20, "10,20,0"}, {63, 47, "63,47,0"}, {64, 5, "-1,-1,0"},
        {5, 48, "-1,-1,0"},  {-2, 5, "-1,-1,0"},  {0, 0, "0,0,0"},
    };
    for (const Row& r : rows) {
        motion(r.x, r.y);
        EXPECT_EQ(pointer(), r.expected) << "motion to " << r.x << ", " << r.y;
    }
    window(SDL_WINDOWEVENT_LEAVE);
    EXPECT_EQ(pointer(), "-1,-1,0");
}

TEST_F(SdlBackendTest, ButtonBitsAndOneChangePerButtonPerPoll) {
    struct Row { uint8_t sdl; int bit; };
    const Row rows[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4}};
    for (const Row& r : rows) {
        // A tap that went down and up between two polls.
        button(r.sdl, true, 7, 9);
        button(r.sdl, false, 7, 9);
        EXPECT_EQ(pointer(), "7,9," + std::to_string(r.bit)) << "button " << int(r.sdl);
        EXPECT_EQ(pointer(), "7,9,0") << "button " << int(r.sdl);
    }
    // Different buttons change in the same poll. The release at (2, 2) waits
    // for the next poll, the pointer having reached (2, 2) with the button
    // still down; the move after it waits with it.
    button(SDL_BUTTON_LEFT, true, 1, 1);
    button(SDL_BUTTON_RIGHT, true, 1, 1);
    button(SDL_BUTTON_LEFT, false, 2, 2);
    motion(3, 3);
    EXPECT_EQ(pointer(), "2,2,3");
    EXPECT_EQ(pointer(), "3,3,2");
    button(SDL_BUTTON_X1, true, 3, 3);  // no bit of its own
    EXPECT_EQ(pointer(), "3,3,2");
}

TEST_F(SdlBackendTest, TextArrivesAsLatin1Bytes) {
    text("a\xC3\xA9Z");       // a, e acute, Z
    text("\xE2\x82\xAC!");    // euro sign (outside Latin-1) is dropped
    text("\xC3\xBF\xC2\xA0"); // y diaeresis, no-break space
    const std::string expected[] = {"a", "\xE9", "Z", "!", "\xFF", "\xA0"};
    for (const std::string& k : expected) EXPECT_EQ(backend->pollKey(), k);
    EXPECT_EQ(backend->pollKey(), "");
}

TEST_F(SdlBackendTest, ControlAndSpecialKeys) {
    struct Row { SDL_Keycode sym; std::string expected; };
    const Row rows[] = {
        {SDLK_RETURN, "\r"}, {SDLK_KP_ENTER, "\r"}, {SDLK_BACKSPACE, "\b"}, {SDLK_TAB, "\t"},
        {SDLK_ESCAPE, "\x1B"}, {SDLK_LEFT, ext(75)}, {SDLK_RIGHT, ext(77)}, {SDLK_UP, ext(72)},
        {SDLK_DOWN, ext(80)}, {SDLK_HOME, ext(71)}, {SDLK_END, ext(79)}, {SDLK_PAGEUP, ext(73)},
        {SDLK_PAGEDOWN, ext(81)}, {SDLK_INSERT, ext(82)}, {SDLK_DELETE, ext(83)},
        {SDLK_F1, ext(59)}, {SDLK_F2, ext(60)}, {SDLK_F3, ext(61)}, {SDLK_F4, ext(62)},
        {SDLK_F5, ext(63)}, {SDLK_F6, ext(64)}, {SDLK_F7, ext(65)}, {SDLK_F8, ext(66)},
        {SDLK_F9, ext(67)}, {SDLK_F10, ext(68)},
    };
    for (const Row& r : rows) {
        keyDown(r.sym);
        EXPECT_EQ(backend->pollKey(), r.expected) << SDL_GetKeyName(r.sym);
    }
    // Letters come as text, not as key presses; keys without a code are ignored.
    keyDown(SDLK_a);
    keyDown(SDLK_F11);
    keyDown(SDLK_LSHIFT);
    EXPECT_EQ(backend->pollKey(), "");
}

TEST_F(SdlBackendTest, CloseRequestAndKeysKeepTheirOrder) {
    text("q");
    window(SDL_WINDOWEVENT_CLOSE);
    keyDown(SDLK_UP);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_EQ(backend->pollKey(), "q");
    EXPECT_EQ(backend->pollKey(), kClose);
    EXPECT_EQ(backend->pollKey(), ext(72));
    EXPECT_EQ(backend->pollKey(), kClose);
    EXPECT_EQ(backend->pollKey(), "");
}

TEST_F(SdlBackendTest, ClockAndSleep) {
    // Short sleeps add up: an idle loop sleeping 1 ms at a time must not spin.
    double t0 = backend->seconds();
    for (int i = 0; i < 20; ++i) backend->sleepMilliseconds(1);
    double t1 = backend->seconds();
    EXPECT_GE(t1 - t0, 0.020);
    backend->sleepMilliseconds(35);
    double t2 = backend->seconds();
    EXPECT_GE(t2 - t1, 0.035);
    EXPECT_LT(t2 - t0, 1.0);
    // Events that arrive during a sleep are kept for the next poll.
    text("s");
    backend->sleepMilliseconds(15);
    EXPECT_EQ(backend->pollKey(), "s");
}

TEST_F(SdlBackendTest, WaitForInputEndsOnQueuedInputOrItsLimit) {
    // Nothing queued: the whole limit passes, nothing to report.
    double t0 = backend->seconds();
    EXPECT_FALSE(backend->waitForInput(30));
    EXPECT_GE(backend->seconds() - t0, 0.030);

    // An event SDL holds already ends the wait at once and is kept for the poll.
    struct Row { const char* what; std::function<void()> send; };
    const Row rows[] = {
        {"a key", [] { text("w"); }},
        {"motion", [] { motion(4, 5); }},
        {"a tap", [] { button(SDL_BUTTON_LEFT, true, 4, 5); button(SDL_BUTTON_LEFT, false, 4, 5); }},
        {"the close button", [] { window(SDL_WINDOWEVENT_CLOSE); }},
    };
    for (const Row& r : rows) {
        r.send();
        t0 = backend->seconds();
        EXPECT_TRUE(backend->waitForInput(5000)) << r.what;
        EXPECT_LT(backend->seconds() - t0, 1.0) << r.what;
    }
    EXPECT_EQ(pointer(), "4,5,1");
    // The release still waits in our own queue: the wait ends at once for it too.
    EXPECT_TRUE(backend->waitForInput(5000));
    EXPECT_EQ(pointer(), "4,5,0");
    EXPECT_EQ(backend->pollKey(), "w");
    EXPECT_EQ(backend->pollKey(), kClose);
    EXPECT_EQ(backend->pollKey(), "");
}

TEST(SdlBackend, RefusesAnEmptyWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto backend = makeSdlBackend();
    EXPECT_FALSE(backend->open(0, 10, ""));
    EXPECT_FALSE(backend->open(10, -1, ""));
    ASSERT_TRUE(backend->open(10, 10, ""));
    // Presenting a frame larger than the window shows its top-left corner.
    std::vector<uint32_t> pixels(20 * 20, 0xFF123456u);
    Image frame;
    frame.width = 20;
    frame.height = 20;
    frame.pitch = 80;
    frame.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    backend->present(frame);
    backend->close();
}

}  // namespace
