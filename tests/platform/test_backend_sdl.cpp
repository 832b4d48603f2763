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
    static void keyDown(SDL_Keycode sym, uint16_t mod = KMOD_NONE,
                        SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
        key(SDL_KEYDOWN, sym, mod, scancode);
    }
    static void key(uint32_t type, SDL_Keycode sym, uint16_t mod, SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.keysym.scancode = scancode;
        push(e);
    }
    static void wheel(int x, int y, bool flipped = false) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = x;
        e.wheel.y = y;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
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

TEST_F(SdlBackendTest, TextArrivesAsCodePage437Bytes) {
    text("a\xC3\xA9Z");        // a, e acute, Z
    text("\xC3\xA4\xE2\x82\xAC!"); // a diaeresis; the euro sign, which code page 437 lacks, is "?"
    text("\xC3\xBF\xC2\xA0");  // y diaeresis, no-break space
    text("\xCE\xA3\xE2\x96\x91\xC3\x9F"); // capital sigma, light shade, sharp s
    // A smiley is code page 437's byte 1, which would read as a control key;
    // a malformed byte is nothing.
    text("\xE2\x98\xBA\xFF.");
    const std::string expected[] = {"a",    "\x82", "Z",    "\x84", "?",    "!",
                                    "\x98", "\xFF", "\xE4", "\xB0", "\xE1", "."};
    for (const std::string& k : expected) {
        EXPECT_EQ(backend->pollKey(), k);
        if (k == "?") {
            EXPECT_EQ(backend->lastKeyTyped(), "\xE2\x82\xAC") << "the euro sign beside it";
        }
    }
    EXPECT_EQ(backend->pollKey(), "");
}

// With NumLock off the keypad gives the main block's codes; with it on its
// digits come as text, so its key presses give nothing.
TEST_F(SdlBackendTest, KeypadGivesTheMainBlockCodesWithNumLockOff) {
    struct Row { SDL_Scancode scancode; SDL_Keycode sym; int code; };
    const Row rows[] = {
        {SDL_SCANCODE_KP_8, SDLK_KP_8, 72}, {SDL_SCANCODE_KP_2, SDLK_KP_2, 80},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, 75}, {SDL_SCANCODE_KP_6, SDLK_KP_6, 77},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, 71}, {SDL_SCANCODE_KP_1, SDLK_KP_1, 79},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, 73}, {SDL_SCANCODE_KP_3, SDLK_KP_3, 81},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 83},
    };
    for (const Row& r : rows) {
        keyDown(r.sym, KMOD_NONE, r.scancode);
        EXPECT_EQ(backend->pollKey(), ext(r.code)) << SDL_GetScancodeName(r.scancode);
        keyDown(r.sym, KMOD_NUM, r.scancode);
        EXPECT_EQ(backend->pollKey(), "") << SDL_GetScancodeName(r.scancode) << " with NumLock";
    }
    keyDown(SDLK_KP_5, KMOD_NONE, SDL_SCANCODE_KP_5);
    EXPECT_EQ(backend->pollKey(), "");
}

TEST_F(SdlBackendTest, ShiftTabIsASpecialKeyOfItsOwn) {
    keyDown(SDLK_TAB, KMOD_LSHIFT);
    keyDown(SDLK_TAB, KMOD_RSHIFT);
    keyDown(SDLK_TAB, KMOD_LCTRL);
    EXPECT_EQ(backend->pollKey(), ext(15));
    EXPECT_EQ(backend->pollKey(), ext(15));
    EXPECT_EQ(backend->pollKey(), "\t");
}

// Each wheel event is one poll's worth, seen at the pointer position of its
// time; down counts towards the user, and Shift held turns it across.
TEST_F(SdlBackendTest, WheelNotchesQueueAndShiftTurnsThemAcross) {
    int32_t x, y, b, across, down;
    motion(5, 6);
    wheel(0, -1);  // towards the user
    motion(7, 8);
    wheel(0, 2);
    wheel(0, 1, true);  // a flipped wheel counts as the system says
    key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_LSHIFT);
    wheel(0, -1);
    key(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE, SDL_SCANCODE_LSHIFT);
    wheel(3, 0);  // a tilt to the right
    struct Row { int x, y, across, down; };
    const Row rows[] = {{5, 6, 0, 1}, {7, 8, 0, -2}, {7, 8, 0, -1}, {7, 8, 1, 0}, {7, 8, 3, 0},
                        {7, 8, 0, 0}};
    for (const Row& r : rows) {
        backend->pollPointer(x, y, b);
        backend->pollWheel(across, down);
        EXPECT_EQ(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(across) + "," +
                      std::to_string(down),
                  std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.across) +
                      "," + std::to_string(r.down));
    }
}

// A button dragged out of the window and back reads as up until released.
TEST_F(SdlBackendTest, AButtonHeldBackIntoTheWindowReadsUpUntilReleased) {
    button(SDL_BUTTON_LEFT, true, 10, 10);
    EXPECT_EQ(pointer(), "10,10,1");
    motion(70, 10);  // out, the button still down
    motion(20, 20);  // and back within the same poll
    EXPECT_EQ(pointer(), "-1,-1,0");
    EXPECT_EQ(pointer(), "20,20,0");
    button(SDL_BUTTON_LEFT, false, 20, 20);
    EXPECT_EQ(pointer(), "20,20,0");
    button(SDL_BUTTON_LEFT, true, 20, 20);  // a new press inside counts
    EXPECT_EQ(pointer(), "20,20,1");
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
