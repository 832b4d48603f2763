// The headless backend: virtual clock, the timeline of steps, one button
// change per poll, one key per poll, the close button when the script runs
// dry and the loud failure of a program that never stops.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend_script.h"
#include "platform/input.h"

namespace {

const std::string kClose("\xFF\x6B", 2);

struct Pointer {
    int32_t x, y, buttons;
    bool operator==(const Pointer&) const = default;
};

Pointer poll(ScriptBackend& b) {
    Pointer p{};
    b.pollPointer(p.x, p.y, p.buttons);
    return p;
}

std::string show(const Pointer& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
           std::to_string(p.buttons) + ")";
}

TEST(ScriptBackend, ClockMovesOnlyThroughSleeps) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.setCloseWhenDry(false);
    EXPECT_EQ(b.seconds(), 0.0);
    for (int i = 0; i < 1000; ++i) poll(b);
    EXPECT_EQ(b.seconds(), 0.0);
    b.sleepMilliseconds(250);
    b.sleepMilliseconds(-5);
    b.sleepMilliseconds(0);
    EXPECT_DOUBLE_EQ(b.seconds(), 0.25);
    EXPECT_DOUBLE_EQ(b.now(), 0.25);
}

TEST(ScriptBackend, StepsFollowTheGapOrTheWait) {
    // move at 10 ms, move at 10 + 100, then gap 5: move at 115.
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.move(1, 1).wait(100).move(2, 2).gap(5).move(3, 3);
    struct Row { int32_t sleepTo; Pointer expected; };
    const Row rows[] = {
        {0, {-1, -1, 0}}, {9, {-1, -1, 0}}, {10, {1, 1, 0}}, {109, {1, 1, 0}},
        {110, {2, 2, 0}}, {114, {2, 2, 0}}, {115, {3, 3, 0}},
    };
    int32_t t = 0;
    for (const Row& r : rows) {
        b.sleepMilliseconds(r.sleepTo - t);
        t = r.sleepTo;
        EXPECT_EQ(poll(b), r.expected) << "at " << t << " ms: " << show(poll(b));
    }
    EXPECT_TRUE(b.scriptDone());
}

TEST(ScriptBackend, PositionsOutsideTheWindowAreNegative) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.gap(1);
    const Pointer rows[][2] = {
        {{99, 49, 0}, {99, 49, 0}}, {{100, 10, 0}, {-1, -1, 0}}, {{10, 50, 0}, {-1, -1, 0}},
        {{-3, 4, 0}, {-1, -1, 0}},  {{0, 0, 0}, {0, 0, 0}},       {{5, -1, 0}, {-1, -1, 0}},
    };
    for (const auto& r : rows) {
        b.move(r[0].x, r[0].y);
        b.sleepMilliseconds(1);
        EXPECT_EQ(poll(b), r[1]) << "move to " << r[0].x << ", " << r[0].y;
    }
}

TEST(ScriptBackend, OneChangePerButtonPerPoll) {
    // Everything falls due before the first poll; the polls then hand the
    // changes out in order, a second change of a button waiting a poll, and
    // the pointer moves that come after it waiting with it.
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.setCloseWhenDry(false);
    b.move(10, 10).press(1).press(2).release(1).move(20, 20).press(1).release(2 | 1).press(4);
    b.sleepMilliseconds(1000);
    const Pointer expected[] = {
        {10, 10, 3},  // left and right down: different buttons, same poll
        {20, 20, 2},  // left up, then the move; the next left press must wait
        {20, 20, 3},  // left down again; release of both waits (left changed)
        {20, 20, 4},  // both up, middle down
        {20, 20, 4},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        Pointer p = poll(b);
        EXPECT_EQ(p, expected[i]) << "poll " << i << ": " << show(p);
    }
}

TEST(ScriptBackend, QuickClickIsSeenPressedThenReleased) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.click(30, 40);
    b.sleepMilliseconds(100);
    EXPECT_EQ(poll(b), (Pointer{30, 40, 1}));
    EXPECT_EQ(poll(b), (Pointer{30, 40, 0}));
}

TEST(ScriptBackend, KeysQueueAndComeOnePerPoll) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.type(std::string("a\r\xE9", 3)).key(72).closeRequest();
    b.sleepMilliseconds(1000);
    const std::string expected[] = {"a", "\r", "\xE9", "\xFF\x48", kClose};
    for (const std::string& k : expected) EXPECT_EQ(b.pollKey(), k);
    // The script's own close request was the last step; the dry close follows once.
    EXPECT_EQ(b.pollKey(), kClose);
    EXPECT_EQ(b.pollKey(), "");
}

// Typed text as the keyboard sends it becomes code page 437 keys, one per
// character, each with the character beside it; what code page 437 lacks
// comes as "?".
TEST(ScriptBackend, TypedTextComesAsCodePage437Keys) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.setCloseWhenDry(false);
    b.typeText("\xC3\xA4\xE2\x82\xAC\xC3\x9F!");  // a diaeresis, euro, sharp s, "!"
    b.type("x").key(kKeyLeft);
    b.sleepMilliseconds(1000);
    const std::pair<const char*, const char*> keys[] = {
        {"\x84", "\xC3\xA4"}, {"?", "\xE2\x82\xAC"}, {"\xE1", "\xC3\x9F"}, {"!", "!"},
        {"x", ""}, {"\xFFK", ""}, {"", ""}};
    for (const auto& [key, typed] : keys) {
        EXPECT_EQ(b.pollKey(), key);
        EXPECT_EQ(b.lastKeyTyped(), typed) << "beside " << key;
    }
}

// Each wheel step is one poll's worth, at the position of its time; until a
// wheel poll takes them, notches add up.
TEST(ScriptBackend, WheelNotchesComeWithTheirPosition) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.setCloseWhenDry(false);
    b.move(10, 10).wheel(1).move(20, 20).wheel(-2).wheel(3, true).move(30, 30);
    b.sleepMilliseconds(1000);
    struct Row { int32_t x, across, down; };
    const Row rows[] = {{10, 0, 1}, {20, 0, -2}, {20, 3, 0}, {30, 0, 0}};
    for (const Row& r : rows) {
        Pointer p = poll(b);
        int32_t across = 9, down = 9;
        b.pollWheel(across, down);
        EXPECT_EQ(p.x, r.x);
        EXPECT_EQ(across, r.across) << "at " << r.x;
        EXPECT_EQ(down, r.down) << "at " << r.x;
    }
    b.wheel(1).wheel(1);
    b.sleepMilliseconds(1000);
    poll(b);
    poll(b);
    int32_t across, down;
    b.pollWheel(across, down);
    EXPECT_EQ(down, 2) << "notches wait for the wheel poll";
}

// A button pressed inside, dragged out and back: outside and back in it
// reads as up until released; one pressed outside never reads as down.
TEST(ScriptBackend, AButtonHeldOutsideReadsUpUntilReleased) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.setCloseWhenDry(false);
    // One step every 10 ms, one poll after each.
    b.move(10, 10).press(1).move(150, 10).move(20, 20).release(1).press(1).release(1);
    b.move(200, 0).press(2).move(5, 5).release(2);
    const Pointer expected[] = {
        {10, 10, 0}, {10, 10, 1}, {-1, -1, 0}, {20, 20, 0}, {20, 20, 0}, {20, 20, 1},
        {20, 20, 0}, {-1, -1, 0}, {-1, -1, 0}, {5, 5, 0},   {5, 5, 0},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        b.sleepMilliseconds(10);
        Pointer p = poll(b);
        EXPECT_EQ(p, expected[i]) << "poll " << i << ": " << show(p);
    }
    // Out and back in between two polls: the program still sees it go out,
    // and the press it saw first.
    b.move(10, 10).press(1).move(150, 10).move(20, 20).release(1);
    b.sleepMilliseconds(1000);
    for (const Pointer& p : {Pointer{10, 10, 1}, Pointer{-1, -1, 0}, Pointer{20, 20, 0}})
        EXPECT_EQ(poll(b), p);
}

TEST(ScriptBackend, DryCloseWaitsForQueuedInputAndComesOnce) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    b.press(1).release(1).type("x");
    EXPECT_EQ(b.pollKey(), "");  // the press is still 10 ms away
    b.sleepMilliseconds(100);
    poll(b);                      // press seen, release still queued
    EXPECT_EQ(b.pollKey(), "x");
    EXPECT_EQ(b.pollKey(), "");   // release not yet seen by the program
    poll(b);
    EXPECT_EQ(b.pollKey(), kClose);
    EXPECT_EQ(b.pollKey(), "");

    ScriptBackend quiet;
    quiet.setCloseWhenDry(false);
    EXPECT_EQ(quiet.pollKey(), "");
}

TEST(ScriptBackend, CallbacksRunAtTheirTimeBeforeLaterSteps) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    std::vector<std::string> log;
    Pointer seen{-1, -1, 0};
    b.move(5, 5).wait(50).call([&] {
        log.push_back("call at " + std::to_string(b.now()) + " seen " + show(seen));
    }).move(6, 6);
    // The program: poll, remember, sleep 1 ms, as a real idle loop does.
    while (seen != Pointer{6, 6, 0} && b.now() < 1.0) {
        seen = poll(b);
        b.sleepMilliseconds(1);
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "call at " + std::to_string(0.06) + " seen (5, 5, 0)");
    EXPECT_DOUBLE_EQ(b.now(), 0.071);  // (6, 6) due at 70 ms, seen by the poll at 70
}

TEST(ScriptBackend, WaitForInputJumpsToTheNextStepWithinItsLimit) {
    ScriptBackend b;
    ASSERT_TRUE(b.open(100, 50, ""));
    int32_t calls = 0;
    // move at 10 ms, a callback at 2010, key at 2020, two keys at 2020 + 3000.
    b.move(5, 5).wait(2000).call([&] { ++calls; }).type("a").wait(3000).gap(0).type("bc");
    b.setCloseWhenDry(false);
    struct Row {
        int32_t maxMs;
        bool input;
        int64_t nowMs;
    };
    const Row rows[] = {
        {1000, true, 10},    // the move comes first
        {1000, true, 10},    // not yet polled: still waiting for the program
        {1000, false, 1010},  // nothing within the limit: the whole limit passes
        {5000, true, 2010},  // the callback's time is a step too
        {5000, true, 2020},
        {0, true, 2020},     // "a" still queued
        {5000, true, 5020},  // both keys at once
        {2000, true, 5020},  // "c" still queued after "b" is read
        {2000, false, 7020},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(b.waitForInput(r.maxMs), r.input) << "row " << i;
        EXPECT_EQ(int64_t(b.now() * 1000 + 0.5), r.nowMs) << "row " << i;
        if (i == 1) poll(b);
        if (i == 5) {
            EXPECT_EQ(b.pollKey(), "a");
        }
        if (i == 7) {
            EXPECT_EQ(b.pollKey(), "b");
            EXPECT_EQ(b.pollKey(), "c");
        }
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b.pollCount(), 1);

    // The close button sent when the script runs dry is input as well.
    ScriptBackend dry;
    ASSERT_TRUE(dry.open(100, 50, ""));
    EXPECT_TRUE(dry.waitForInput(1000));
    EXPECT_EQ(dry.now(), 0.0);
    EXPECT_EQ(dry.pollKey(), kClose);
}

TEST(ScriptBackend, KeepsACopyOfTheLastPresentedFrame) {
    ScriptBackend b;
    EXPECT_FALSE(b.open(0, 10, ""));
    ASSERT_TRUE(b.open(3, 2, ""));
    EXPECT_EQ(b.presentedFrame(), nullptr);
    EXPECT_EQ(b.presentCount(), 0);
    // A padded source: pitch 16 bytes for 3 pixels.
    std::vector<uint32_t> pixels = {1, 2, 3, 0xDEAD, 4, 5, 6, 0xBEEF};
    Image frame;
    frame.width = 3;
    frame.height = 2;
    frame.pitch = 16;
    frame.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    b.present(frame);
    pixels[0] = 99;
    b.present(frame);
    pixels[4] = 77;  // after the last present: not in the copy
    b.close();
    const Image* shown = b.presentedFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(b.presentCount(), 2);
    EXPECT_EQ(shown->width, 3);
    EXPECT_EQ(shown->height, 2);
    std::vector<uint32_t> got;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) got.push_back(*pixelAddress(shown, x, y));
    EXPECT_EQ(got, (std::vector<uint32_t>{99, 2, 3, 4, 5, 6}));
}

TEST(ScriptBackendDeathTest, LoopIgnoringTheCloseButtonFailsLoudly) {
    auto ignoreClose = [] {
        ScriptBackend b;
        b.open(100, 50, "");
        b.setDryLimitMs(500);
        b.type("q");
        for (;;) {  // a modal loop that never ends
            b.pollKey();
            b.sleepMilliseconds(1);
        }
    };
    EXPECT_DEATH(ignoreClose(), "script ran dry");
}

TEST(ScriptBackendDeathTest, PollingWithoutSleepingFailsLoudly) {
    auto spin = [] {
        ScriptBackend b;
        b.open(100, 50, "");
        b.wait(1000).type("q");  // never comes: the clock does not move
        int32_t x, y, buttons;
        for (;;) b.pollPointer(x, y, buttons);
    };
    EXPECT_DEATH(spin(), "without the virtual clock moving");
}

TEST(ScriptBackend, ProgramThatEndsInTimeDoesNotFail) {
    // Polling right up to the dry limit is allowed.
    ScriptBackend b;
    b.open(100, 50, "");
    b.setDryLimitMs(100);
    EXPECT_EQ(b.pollKey(), kClose);
    for (int i = 0; i < 100; ++i) {
        b.sleepMilliseconds(1);
        EXPECT_EQ(b.pollKey(), "");
    }
}

}  // namespace
