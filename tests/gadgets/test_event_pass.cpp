// Event pass on the scripted backend: button phases, what each gadget is sent,
// firing, focus and keys, the close button and waiting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gadgets/event_pass.h"
#include "gadgets/gui.h"
#include "platform/backend_script.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

// One delivered event: which probe got it, the code, and the key seen then.
struct Delivery {
    int32_t probe;
    int32_t event;
    int32_t keyPrefix;
    int32_t keyCode;
};
std::vector<Delivery> deliveries;

// A probe gadget records every event. data[0] = its id, data[1] its answer
// to ReleaseInside, data[2] to Press, data[3] to Key, data[4] to TakesFocus.
int32_t probeEvent(Gadget* g, int32_t event) {
    deliveries.push_back({g->data[0], event, g->gui->keyPrefix, g->gui->keyCode});
    if (event == ReleaseInside) return g->data[1];
    if (event == Press) return g->data[2];
    if (event == Key) return g->data[3];
    if (event == TakesFocus) return g->data[4];
    return 0;
}

Gadget* makeProbe(Gui* gui, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t onRelease = 1, int32_t onPress = 0, int32_t onKey = 0) {
    Gadget* g = newGadget(gui);
    g->x = x;
    g->y = y;
    g->width = w;
    g->height = h;
    g->data[0] = id;
    g->data[1] = onRelease;
    g->data[2] = onPress;
    g->data[3] = onKey;
    g->eventRoutine = probeEvent;
    finishGadget(g);
    g->state = Active;
    return g;
}

// Events one probe received, with runs of the same code folded into one.
std::vector<int32_t> foldedEvents(int32_t probe) {
    std::vector<int32_t> out;
    for (const Delivery& d : deliveries)
        if (d.probe == probe && (out.empty() || out.back() != d.event)) out.push_back(d.event);
    return out;
}

int countEvents(int32_t probe, int32_t event) {
    int n = 0;
    for (const Delivery& d : deliveries) n += d.probe == probe && d.event == event;
    return n;
}

class EventPass : public ::testing::Test {
protected:
    void SetUp() override {
        deliveries.clear();
        // Tests send the close button themselves; a pass left waiting on a dry
        // script makes the backend fail loudly instead.
        backend.setCloseWhenDry(false);
        ASSERT_TRUE(openScreen(200, 100, &backend));
        gui = createGui();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        destroyGui(gui);
        closeScreen();
    }
    // Waits through the script with waitMode 1; collects every gadget that fired.
    std::vector<Gadget*> runScript(int32_t closeQuits = 0) {
        std::vector<Gadget*> fired;
        while (!backend.scriptDone()) {
            eventPass(gui, 1, closeQuits);
            if (gui->firedGadget) fired.push_back(gui->firedGadget);
        }
        return fired;
    }
    ScriptBackend backend;
    Gui* gui = nullptr;
};

TEST_F(EventPass, ClickFiresOnReleaseInsideAndHoldRepeatsEveryPoll) {
    Gadget* button = makeProbe(gui, 1, 20, 20, 40, 20);
    backend.move(30, 30).press().wait(30).release();
    std::vector<Gadget*> fired = runScript();

    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], button);
    EXPECT_EQ(foldedEvents(1), (std::vector<int32_t>{Press, HoldInside, ReleaseInside}));
    // Holding still keeps the pass polling, one HoldInside per millisecond.
    EXPECT_GE(countEvents(1, HoldInside), 20);
    EXPECT_EQ(gui->leftButton, Released);

    // The pressed gadget survives the release and gets Idle at every poll.
    deliveries.clear();
    eventPass(gui, 0, 0);
    EXPECT_EQ(gui->leftButton, Up);
    EXPECT_EQ(gui->pressedGadget, button);
    EXPECT_EQ(gui->firedGadget, nullptr);
    EXPECT_EQ(foldedEvents(1), (std::vector<int32_t>{Idle}));
}

TEST_F(EventPass, PressSlideOffAndReleaseDoesNotFire) {
    Gadget* button = makeProbe(gui, 1, 20, 20, 40, 20);
    Gadget* other = makeProbe(gui, 2, 100, 20, 40, 20);
    backend.move(30, 30).press().move(110, 30).release();
    EXPECT_TRUE(runScript().empty());

    EXPECT_EQ(foldedEvents(1),
              (std::vector<int32_t>{Press, HoldInside, HoldOutside, ReleaseOutside}));
    // Releasing over another gadget reaches only the one pressed first.
    EXPECT_TRUE(foldedEvents(2).empty());
    EXPECT_EQ(gui->pressedGadget, button);
    EXPECT_EQ(gui->hoverGadget, other);
}

TEST_F(EventPass, PressOutsideThenReleaseOverGadgetSendsNothing) {
    makeProbe(gui, 1, 20, 20, 40, 20);
    backend.move(150, 80).press().move(30, 30).release();
    EXPECT_TRUE(runScript().empty());
    EXPECT_TRUE(foldedEvents(1).empty());
    EXPECT_EQ(gui->pressedGadget, nullptr);
}

TEST_F(EventPass, LeavingTheWindowWithButtonDownReleasesThenGoesUp) {
    makeProbe(gui, 1, 20, 20, 40, 20);
    backend.move(30, 30).press().move(-1, -1);
    runScript();
    // The button is still down in hardware, but outside it reads Released once...
    EXPECT_EQ(gui->leftButton, Released);
    EXPECT_EQ(foldedEvents(1), (std::vector<int32_t>{Press, HoldInside, ReleaseOutside}));
    EXPECT_EQ(gui->firedGadget, nullptr);
    // ...and Up from then on.
    eventPass(gui, 0, 0);
    EXPECT_EQ(gui->leftButton, Up);
    eventPass(gui, 0, 0);
    EXPECT_EQ(gui->leftButton, Up);
    EXPECT_EQ(gui->lastLeftButton, Up);
}

// Press on one gadget, drag out of the window, come back over another with
// the button still held and release there: the button reads Up from its
// return on, so the second gadget gets nothing and nothing fires; the next
// press inside works as always.
TEST_F(EventPass, AButtonHeldBackIntoTheWindowPressesNothing) {
    makeProbe(gui, 1, 20, 20, 40, 20);
    Gadget* second = makeProbe(gui, 2, 100, 20, 40, 20);
    // The release changes nothing the pass can see; the last move ends its wait.
    backend.move(30, 30).press().move(250, 30).move(110, 30).wait(20).release().move(111, 30);
    EXPECT_TRUE(runScript().empty());
    EXPECT_EQ(foldedEvents(1), (std::vector<int32_t>{Press, HoldInside, ReleaseOutside, Idle}));
    EXPECT_TRUE(foldedEvents(2).empty());
    EXPECT_EQ(gui->leftButton, Up);
    backend.press().release();
    const std::vector<Gadget*> fired = runScript();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], second);
}

// Wheel notches go to the Active gadget under the pointer, whatever was
// pressed, end the pass like a button change, and are handed out once.
TEST_F(EventPass, WheelGoesToTheGadgetUnderThePointer) {
    makeProbe(gui, 1, 20, 20, 40, 20);
    makeProbe(gui, 2, 100, 20, 40, 20);
    backend.move(30, 30).wheel(2).move(110, 30).wheel(-1, true).move(170, 80).wheel(1);
    std::vector<std::string> seen;
    while (!backend.scriptDone()) {
        eventPass(gui, 1, 0);
        if (gui->wheelX != 0 || gui->wheelY != 0)
            seen.push_back(std::to_string(gui->mouseX) + ":" + std::to_string(gui->wheelX) + "," +
                           std::to_string(gui->wheelY));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"30:0,2", "110:-1,0", "170:0,1"}));
    EXPECT_EQ(countEvents(1, Wheel), 1);
    EXPECT_EQ(countEvents(2, Wheel), 1);
    eventPass(gui, 0, 0);
    EXPECT_EQ(gui->wheelY, 0);
}

// A forwarding pass (wait mode -1) leaves the wheel to the pass it runs in.
TEST_F(EventPass, ForwardingPassesLeaveTheWheelQueued) {
    backend.move(30, 30).wheel(1);
    backend.sleepMilliseconds(100);
    Gui* inner = createGui();
    eventPass(inner, -1, 0);
    EXPECT_EQ(inner->wheelY, 0);
    destroyGui(inner);
    eventPass(gui, 0, 0);
    EXPECT_EQ(gui->wheelY, 1);
}

TEST_F(EventPass, OtherButtonsHavePhasesButDriveNoGadget) {
    makeProbe(gui, 1, 20, 20, 40, 20);
    backend.move(30, 30).press(kRightButton | kMiddleButton);
    runScript();
    EXPECT_EQ(gui->rightButton, Pressed);
    EXPECT_EQ(gui->middleButton, Pressed);
    EXPECT_EQ(gui->leftButton, Up);
    eventPass(gui, 0, 0);
    EXPECT_EQ(gui->rightButton, Held);
    EXPECT_EQ(gui->lastRightButton, Pressed);
    EXPECT_TRUE(foldedEvents(1).empty());
}

TEST_F(EventPass, HitTestPrefersEarlierActiveGadgetsAndHonoursMasks) {
    Gadget* a = makeProbe(gui, 1, 0, 0, 100, 60);
    Gadget* b = makeProbe(gui, 2, 50, 30, 100, 60);
    // b's mask leaves its top-left 10 x 10 corner outside the shape.
    b->mask = createImage(100, 60, 0xFF000000u);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) *pixelAddress(b->mask, x, y) = kMaskColour;

    struct Case {
        int32_t x, y, aState;
        Gadget* expected;
    } cases[] = {
        {60, 40, Active, a},       // overlap: created first wins
        {60, 40, Hidden, b},       // a hidden
        {55, 35, Hidden, nullptr},  // b's masked corner lets the walk go on
        {70, 50, Disabled, b},     // a disabled is never hit
        {99, 59, Active, a},       // last pixel of a
        {100, 59, Active, b},      // one past a's right edge
        {149, 89, Active, b},      // last pixel of b
        {150, 89, Active, nullptr},
        {-1, 10, Active, nullptr},  // outside the window
    };
    for (const Case& c : cases) {
        a->state = c.aState;
        gui->mouseX = c.x;
        gui->mouseY = c.y;
        EXPECT_EQ(gadgetUnderPointer(gui), c.expected) << "at " << c.x << "," << c.y
                                                       << " a state " << c.aState;
    }
}

TEST_F(EventPass, OverlappingClickGoesToTheGadgetCreatedFirst) {
    Gadget* first = makeProbe(gui, 1, 10, 10, 60, 40);
    makeProbe(gui, 2, 30, 20, 60, 40);
    backend.click(40, 30);
    std::vector<Gadget*> fired = runScript();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], first);
    EXPECT_TRUE(foldedEvents(2).empty());
}

TEST_F(EventPass, KeyWithoutFocusStaysVisibleToTheApplication) {
    makeProbe(gui, 1, 20, 20, 40, 20);
    eventPass(gui, -1, 0);  // settle the pointer position

    struct Case {
        std::function<void()> step;
        std::string text;
        int32_t code, prefix;
    } cases[] = {
        {[&] { backend.type("a"); }, "a", 'a', 0},
        {[&] { backend.key(kKeyUp); }, std::string(1, char(kKeyUp)), kKeyUp, 255},
        {[&] { backend.type("\xE9"); }, "\xE9", 0xE9, 0},
    };
    for (const Case& c : cases) {
        c.step();
        eventPass(gui, 1, 0);
        EXPECT_EQ(gui->keyText, c.text);
        EXPECT_EQ(gui->keyCode, c.code);
        EXPECT_EQ(gui->keyPrefix, c.prefix);
    }
    EXPECT_EQ(countEvents(1, Key), 0);
    // The next pass without a key clears them.
    eventPass(gui, -1, 0);
    EXPECT_EQ(gui->keyText, "");
    EXPECT_EQ(gui->keyCode, -1);
    EXPECT_EQ(gui->keyPrefix, 0);
}

TEST_F(EventPass, CloseButtonQuitsOnlyWhenAskedAndStillReachesTheFocus) {
    // The probe takes the focus when pressed.
    Gadget* field = makeProbe(gui, 1, 20, 20, 40, 20, 0, -1, 0);
    backend.click(30, 30);
    runScript();
    ASSERT_EQ(gui->focusGadget, field);

    deliveries.clear();
    backend.closeRequest();
    runScript(0);
    EXPECT_EQ(gui->keyCode, kKeyClose);
    EXPECT_EQ(gui->quitRequested, 0);  // dialogs ignore it
    EXPECT_EQ(countEvents(1, Key), 1);

    deliveries.clear();
    backend.closeRequest();
    runScript(1);
    EXPECT_EQ(gui->quitRequested, 1);
    EXPECT_EQ(gui->keyPrefix, 255);
    EXPECT_EQ(gui->keyCode, kKeyClose);
    ASSERT_EQ(countEvents(1, Key), 1);
    for (const Delivery& d : deliveries)
        if (d.event == Key) {
            EXPECT_EQ(d.keyPrefix, 255);
            EXPECT_EQ(d.keyCode, kKeyClose);
        }

    // Never cleared by the toolkit.
    eventPass(gui, -1, 1);
    EXPECT_EQ(gui->quitRequested, 1);
}

TEST_F(EventPass, WaitModeOneWaitsForInputAndReturnsOnMotion) {
    makeProbe(gui, 1, 20, 20, 40, 20);
    eventPass(gui, -1, 0);  // settle the pointer position
    bool insidePass = false;
    bool seenInside = false;
    double seenAt = 0;
    backend.wait(500).call([&] {
        seenInside = insidePass;
        seenAt = backend.now();
    });
    backend.move(150, 70);

    double start = backend.now();
    insidePass = true;
    eventPass(gui, 1, 0);
    insidePass = false;

    // Half a second without input: still polling inside the pass.
    EXPECT_TRUE(seenInside);
    EXPECT_GE(seenAt - start, 0.5);
    EXPECT_EQ(gui->mouseX, 150);
    EXPECT_EQ(gui->mouseY, 70);
    EXPECT_EQ(gui->firedGadget, nullptr);
    EXPECT_TRUE(deliveries.empty());  // nothing pressed yet: not even Idle
}

TEST_F(EventPass, IdlePassBlocksUntilInputButHeldButtonPollsEveryMillisecond) {
    Gadget* button = makeProbe(gui, 1, 20, 20, 40, 20);
    backend.move(30, 30);
    runScript();
    ASSERT_EQ(gui->leftButton, Up);

    // An idle second and a half, then a press: the pass waits it out in a
    // couple of polls, and sees the press at the moment it comes.
    backend.wait(1500).press().wait(1000).release();
    const double pressAt = backend.now() + 1.5;
    int64_t polls0 = backend.pollCount();
    eventPass(gui, 1, 0);
    EXPECT_EQ(gui->leftButton, Pressed);
    EXPECT_EQ(backend.now(), pressAt);
    EXPECT_LE(backend.pollCount() - polls0, 3);

    // Held for a second: a poll and a HoldInside every millisecond (the
    // first pass returns at once, on Pressed becoming Held).
    deliveries.clear();
    polls0 = backend.pollCount();
    while (gui->leftButton != Released) eventPass(gui, 1, 0);
    EXPECT_EQ(backend.now(), pressAt + 1.0);
    EXPECT_EQ(backend.pollCount() - polls0, 1000);
    EXPECT_EQ(countEvents(1, HoldInside), 999);
    EXPECT_EQ(gui->firedGadget, button);

    // Released to Up is a change of its own, seen 1 ms later; then, with
    // everything up, the pass blocks again.
    eventPass(gui, 1, 0);
    EXPECT_EQ(gui->leftButton, Up);
    EXPECT_EQ(backend.now(), pressAt + 1.001);

    // A button already down when a pass starts (a dialog opened by a press,
    // with a Gui of its own) is seen by its first poll, 1 ms in.
    Gui* dialog = createGui();
    makeProbe(dialog, 2, 20, 20, 40, 20);
    backend.press().wait(500).release();
    eventPass(gui, 1, 0);
    ASSERT_EQ(gui->leftButton, Pressed);
    const double pressedAt = backend.now();
    eventPass(dialog, 1, 0);
    EXPECT_EQ(dialog->leftButton, Pressed);
    EXPECT_NEAR(backend.now() - pressedAt, 0.001, 1e-9);
    EXPECT_EQ(foldedEvents(2), std::vector<int32_t>{Press});
    destroyGui(dialog);
}

TEST_F(EventPass, WaitModesZeroAndNegativePollOnce) {
    eventPass(gui, -1, 0);
    double t0 = backend.now();
    eventPass(gui, -1, 0);
    EXPECT_EQ(backend.now(), t0);  // no sleep
    eventPass(gui, 0, 0);
    EXPECT_NEAR(backend.now() - t0, 0.001, 1e-9);  // one 1 ms sleep, one poll
}

TEST_F(EventPass, FocusMovesOnlyToAnotherPressedGadgetOrOnAKeyAnswer) {
    // 1 takes the focus and consumes keys; 2 is a plain button; 3 takes the
    // focus and gives it up on a key (fires).
    Gadget* field = makeProbe(gui, 1, 10, 10, 40, 20, 0, -1, 0);
    makeProbe(gui, 2, 60, 10, 40, 20, 1, 0, 0);
    Gadget* giver = makeProbe(gui, 3, 110, 10, 40, 20, 0, -1, -1);

    backend.click(20, 20).click(180, 90).type("x");  // empty space keeps the focus
    runScript();
    EXPECT_EQ(gui->focusGadget, field);
    EXPECT_EQ(countEvents(1, Key), 1);
    EXPECT_EQ(countEvents(1, FocusLost), 0);

    // Disabling does not move the focus, but a disabled focus gets no key.
    field->state = Disabled;
    backend.type("y");
    runScript();
    EXPECT_EQ(gui->focusGadget, field);
    EXPECT_EQ(countEvents(1, Key), 1);
    field->state = Active;

    backend.click(70, 20);  // another gadget pressed: FocusLost right after its Press
    runScript();
    EXPECT_EQ(gui->focusGadget, nullptr);
    EXPECT_EQ(countEvents(1, FocusLost), 1);
    ASSERT_GE(deliveries.size(), 2u);
    size_t lost = 0;
    while (deliveries[lost].event != FocusLost) ++lost;
    ASSERT_GT(lost, 0u);
    EXPECT_EQ(deliveries[lost - 1].probe, 2);
    EXPECT_EQ(deliveries[lost - 1].event, Press);

    backend.click(120, 20);
    runScript();
    ASSERT_EQ(gui->focusGadget, giver);
    deliveries.clear();
    backend.type("z");
    std::vector<Gadget*> fired = runScript();
    EXPECT_EQ(fired, std::vector<Gadget*>{giver});  // -1 to a key fires and gives the focus up
    EXPECT_EQ(gui->focusGadget, nullptr);
    EXPECT_EQ(foldedEvents(3), (std::vector<int32_t>{Idle, Key, FocusLost}));
}

// Tab asks every other Active gadget whether it takes the focus and moves it
// to the next one that says yes (FocusGiven to it, FocusLost to the one
// before), in creation order and round the end; the key reaches nobody.
TEST_F(EventPass, TabGivesTheFocusToTheNextGadgetThatTakesIt) {
    Gadget* probes[5];
    const int32_t takes[5] = {1, 0, 1, 1, 2};  // 2: not a yes
    for (int32_t i = 0; i < 5; ++i) {
        probes[i] = makeProbe(gui, i, 10 + 35 * i, 10, 30, 20);
        probes[i]->data[4] = takes[i];
    }
    probes[2]->state = Disabled;
    const struct {
        bool shift;
        int32_t focused;
    } steps[] = {{false, 0}, {false, 3}, {false, 0}, {true, 3}, {true, 0}};
    int32_t before = -1;
    for (const auto& s : steps) {
        deliveries.clear();
        if (s.shift) backend.key(kKeyShiftTab);
        else backend.type("\t");
        runScript();
        SCOPED_TRACE(testing::Message() << (s.shift ? "Shift+Tab to " : "Tab to ") << s.focused);
        EXPECT_EQ(gui->focusGadget, probes[s.focused]);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(countEvents(i, Key), 0) << i;
            EXPECT_EQ(countEvents(i, FocusGiven), i == s.focused ? 1 : 0) << i;
            EXPECT_EQ(countEvents(i, FocusLost), i == before ? 1 : 0) << i;
            // A disabled gadget is not even asked.
            if (i == 2) {
                EXPECT_EQ(countEvents(i, TakesFocus), 0);
            }
        }
        before = s.focused;
    }
}

TEST_F(EventPass, EmptyListDispatchesNothing) {
    backend.click(20, 20).type("q");
    runScript();
    EXPECT_EQ(gui->firedGadget, nullptr);
    EXPECT_EQ(gui->pressedGadget, nullptr);
    EXPECT_EQ(gui->keyText, "q");
}

}  // namespace
