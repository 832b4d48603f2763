// The screen: opening, the text grid and its cell height, the nesting lock
// and when frames reach the window, and input/clock forwarding.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/backend_script.h"
#include "platform/screen.h"

namespace {
// Records every call in order; its clock moves only when told or slept.
struct RecordingBackend : Backend {
    std::vector<std::string> log;
    std::deque<std::string> keys;
    int32_t keyPollsBeforeKey = 0;
    double now = 100.0;
    bool openResult = true;
    int presents = 0;
    uint32_t lastFramePixel = 0;

    bool open(int32_t, int32_t, const std::string&) override {
        log.push_back("open");
        return openResult;
    }
    void close() override { log.push_back("close"); }
    void present(const Image& frame) override {
        log.push_back("present");
        ++presents;
        lastFramePixel = getPixel(&frame, 0, 0);
    }
    void pollPointer(int32_t& x, int32_t& y, int32_t& buttons) override {
        log.push_back("pointer");
        x = 5;
        y = 6;
        buttons = kRightButton;
    }
    std::string pollKey() override {
        log.push_back("key");
        if (keyPollsBeforeKey > 0) {
            --keyPollsBeforeKey;
            return "";
        }
        if (keys.empty()) return "";
        std::string k = keys.front();
        keys.pop_front();
        return k;
    }
    double seconds() override { return now; }
    bool waitForInput(int32_t) override {
        log.push_back("wait");
        return true;
    }
    void sleepMilliseconds(int32_t ms) override {
        log.push_back("sleep " + std::to_string(ms));
        now += ms / 1000.0;
    }
    // The calls since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

using Log = std::vector<std::string>;

struct ScreenTest : ::testing::Test {
    RecordingBackend backend;
    void TearDown() override { closeScreen(); }
};
}  // namespace

TEST_F(ScreenTest, OpensClearedWithDefaultGridAndColours) {
    ASSERT_TRUE(openScreen(640, 480, &backend, "t"));
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->width, 640);
    EXPECT_EQ(screen()->height, 480);
    EXPECT_EQ(textGridColumns(), 80);
    EXPECT_EQ(textGridRows(), 60);
    EXPECT_EQ(builtinCellHeight(), 8);
    EXPECT_EQ(foregroundColour(), 0xFFFFFFu);
    EXPECT_EQ(backgroundColour(), 0u);
    for (int32_t y = 0; y < 480; y += 7)
        for (int32_t x = 0; x < 640; x += 5) ASSERT_EQ(getPixel(screen(), x, y), 0u);

    setColours(0x112233u, 0x445566u);
    clearScreen();
    EXPECT_EQ(getPixel(screen(), 639, 479), 0x445566u);

    closeScreen();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(backend.log.back(), "close");

    RecordingBackend refusing;
    refusing.openResult = false;
    EXPECT_FALSE(openScreen(10, 10, &refusing));
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(ScreenTest, CellHeightFollowsTheTextGrid) {
    struct Case {
        int32_t height, rows, cell;
    };
    // r = height / rows: 16 from 16 up, 14 for 14 and 15, else 8.
    const Case cases[] = {{560, 35, 16}, {480, 24, 16}, {512, 32, 16}, {480, 32, 14},
                          {420, 30, 14}, {390, 30, 8},  {240, 30, 8},  {200, 40, 8}};
    for (const Case& c : cases) {
        ASSERT_TRUE(openScreen(600, c.height, &backend));
        setTextGrid(75, c.rows);
        EXPECT_EQ(textGridRows(), c.rows);
        EXPECT_EQ(builtinCellHeight(), c.cell) << c.height << " / " << c.rows;
        closeScreen();
    }
}

TEST_F(ScreenTest, NestedLockPresentsOnlyAtTheOutermostUnlock) {
    ASSERT_TRUE(openScreen(8, 8, &backend));
    backend.take();
    lockScreen();
    lockScreen();
    setPixel(screen(), 0, 0, 0xFF0000u);
    backend.now += 0.050;  // long past the presentation interval
    unlockScreen();
    EXPECT_EQ(backend.presents, 0);
    unlockScreen();
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(backend.lastFramePixel, 0xFF0000u);
}

TEST_F(ScreenTest, FramesAreCoalescedAndPresentedBeforeInputAndSleep) {
    ASSERT_TRUE(openScreen(8, 8, &backend));
    setPixel(screen(), 0, 0, 1);  // the first frame shows at once
    EXPECT_EQ(backend.presents, 1);

    // With the clock standing still, many drawing calls make no further frame.
    for (int i = 0; i < 1000; ++i) setPixel(screen(), i % 8, 1, 2);
    drawLine(screen(), 0, 2, 7, 2, 3);
    setPixel(screen(), 0, 0, 4);
    EXPECT_EQ(backend.presents, 1);
    backend.take();

    // The dirty frame goes out before the poll; a clean frame is not sent again.
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(backend.take(), (Log{"present", "key"}));
    EXPECT_EQ(backend.lastFramePixel, 4u);
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(backend.take(), (Log{"key"}));

    setPixel(screen(), 0, 0, 5);
    int32_t x, y, buttons;
    pollPointer(x, y, buttons);
    EXPECT_EQ(backend.take(), (Log{"present", "pointer"}));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(buttons, kRightButton);

    setPixel(screen(), 0, 0, 6);
    sleepMilliseconds(3);
    EXPECT_EQ(backend.take(), (Log{"present", "sleep 3"}));

    // Once the interval has passed, drawing presents by itself.
    backend.now += 0.009;
    setPixel(screen(), 0, 0, 7);
    EXPECT_EQ(backend.take(), (Log{"present"}));
    EXPECT_EQ(backend.lastFramePixel, 7u);
    EXPECT_DOUBLE_EQ(timerSeconds(), backend.now);

    // Closing shows a pending frame first.
    setPixel(screen(), 0, 0, 8);
    closeScreen();
    EXPECT_EQ(backend.take(), (Log{"present", "close"}));
    EXPECT_EQ(backend.lastFramePixel, 8u);
}

// Between its polls the wait blocks until input comes, as an idle event pass
// does, instead of sleeping a fixed time; the pointer is drained so that its
// changes do not end every wait.
TEST_F(ScreenTest, WaitForKeyBlocksBetweenPollsAndConsumesTheKey) {
    ASSERT_TRUE(openScreen(8, 8, &backend));
    backend.keys = {"a", "b"};
    backend.keyPollsBeforeKey = 2;
    backend.take();
    waitForKey();
    EXPECT_EQ(backend.take(), (Log{"key", "pointer", "wait", "key", "pointer", "wait", "key"}));
    EXPECT_EQ(pollKey(), "b");
}

TEST(Input, WithoutScreen) {
    closeScreen();
    int32_t x = 0, y = 0, buttons = 9;
    pollPointer(x, y, buttons);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(pollKey(), "");
    waitForKey();  // returns: no window, no key will come
}

TEST(ScreenOnScriptBackend, WindowShowsTheLastDrawingBeforeEachPoll) {
    ScriptBackend backend;
    backend.setCloseWhenDry(false);
    ASSERT_TRUE(openScreen(16, 8, &backend));
    drawFilledRectangle(screen(), 0, 0, 15, 7, 0x336699u);
    setPixel(screen(), 3, 2, 0xABCDEFu);
    EXPECT_EQ(pollKey(), "");
    ASSERT_NE(backend.presentedFrame(), nullptr);
    EXPECT_EQ(getPixel(backend.presentedFrame(), 3, 2), 0xABCDEFu);
    EXPECT_EQ(getPixel(backend.presentedFrame(), 15, 7), 0x336699u);
    const int64_t shown = backend.presentCount();
    EXPECT_EQ(pollKey(), "");  // nothing new drawn: no new frame
    EXPECT_EQ(backend.presentCount(), shown);
    closeScreen();
}
