// Arrow buttons: auto-repeat timing on the scripted clock, and the look of
// each direction released, pressed and disabled.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gadgets/arrow_button.h"
#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "tests/gadgets/widget_screen.h"

namespace {

class ArrowButton : public WidgetScreen {
protected:
    // Runs the main loop until the script is over; the virtual time of every fire.
    std::vector<double> fireTimes(Gadget* of) {
        std::vector<double> times;
        runMainLoop(gui, [&](Gadget* g) {
            if (g == of) times.push_back(timerSeconds());
        });
        return times;
    }
};

TEST_F(ArrowButton, RepeatsAfterTheDelayPausesOffItAndStopsOnRelease) {
    Gadget* arrow = createArrowButton(gui, 100, 100, ArrowRight);
    ASSERT_NE(arrow, nullptr);
    showGadget(arrow);
    // Virtual ms: press at 20, off at 1520, back at 1820, release at 2020,
    // a second press at 2120 held until 2620.
    backend->move(105, 105).press().wait(1500).move(300, 300).wait(300).move(106, 106)
        .wait(200).release().wait(100).press().wait(500).release().wait(50);
    const std::vector<double> t = fireTimes(arrow);

    ASSERT_GE(t.size(), 3u);
    EXPECT_DOUBLE_EQ(t[0], 0.020);  // the press itself
    // First hold sample one poll (1 ms) after the press, first repeat 0.8 s after it.
    EXPECT_GE(t[1] - 0.021, 0.8 - 1e-9);
    EXPECT_LE(t[1] - 0.021, 0.8011);
    size_t i = 2;
    for (; i < t.size() && t[i] < 1.520; ++i) {
        EXPECT_GE(t[i] - t[i - 1], 0.05 - 1e-9) << "repeat " << i;
        EXPECT_LE(t[i] - t[i - 1], 0.0511) << "repeat " << i;
    }
    // 821 .. 1520 ms at 20 per second: 13 or 14 repeats.
    EXPECT_GE(i, 2u + 13u);
    EXPECT_LE(i, 2u + 14u);
    // Nothing while the pointer is off; back on it, the overdue step comes at once.
    ASSERT_LT(i, t.size());
    EXPECT_DOUBLE_EQ(t[i], 1.820);
    size_t back = i++;
    for (; i < t.size() && t[i] < 2.020; ++i) {
        EXPECT_GE(t[i] - t[i - 1], 0.05 - 1e-9);
        EXPECT_LE(t[i] - t[i - 1], 0.0511);
    }
    EXPECT_EQ(i - back, 4u);  // 1820, 1870, 1920, 1970 (2020 is the release)
    // After the release the repeat starts over: the second press fires once and
    // its 0.5 s hold stays inside the 0.8 s delay.
    ASSERT_EQ(t.size(), i + 1);
    EXPECT_DOUBLE_EQ(t[i], 2.120);
    EXPECT_EQ(arrow->value, 0);
    EXPECT_EQ(arrow->data[1], 0);
}

TEST_F(ArrowButton, HoldingOffTheArrowKeepsItPressedWithoutFiring) {
    Gadget* arrow = createArrowButton(gui, 100, 100, ArrowDown);
    showGadget(arrow);
    int32_t heldLook = -1;
    backend->move(105, 105).press().move(200, 200).wait(2000).call([&] { heldLook = arrow->value; })
        .release().wait(20);
    EXPECT_EQ(fireTimes(arrow).size(), 1u);
    EXPECT_EQ(heldLook, 1);
    EXPECT_EQ(arrow->value, 0);
}

// Tip of the triangle and the pixel one step further in its direction.
struct LookCase {
    int32_t direction;
    bool small;
    int32_t width, height;
    int32_t tipX, tipY;  // released tip, relative to the arrow
    int32_t dx, dy;      // where the pressed tip moves
};

TEST_F(ArrowButton, LookOfEachDirectionReleasedPressedAndDisabled) {
    const LookCase cases[] = {
        {ArrowLeft, false, 16, 15, 5, 7, -1, 0},  {ArrowRight, false, 16, 15, 9, 7, 1, 0},
        {ArrowUp, false, 15, 16, 7, 5, 0, -1},    {ArrowDown, false, 15, 16, 7, 9, 0, 1},
        {ArrowLeft, true, 10, 9, 3, 4, -1, 0},    {ArrowRight, true, 10, 9, 5, 4, 1, 0},
        {ArrowUp, true, 9, 10, 4, 3, 0, -1},      {ArrowDown, true, 9, 10, 4, 5, 0, 1},
    };
    int32_t x = 20;
    for (const LookCase& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + (c.small ? " small" : ""));
        Gadget* a = c.small ? createSmallArrowButton(gui, x, 40, c.direction)
                            : createArrowButton(gui, x, 40, c.direction);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->width, c.width);
        EXPECT_EQ(a->height, c.height);
        EXPECT_EQ(rgb(x, 40), 0xC8C8C8u) << "created hidden, nothing drawn";
        const int32_t r = x + c.width - 1, b = 40 + c.height - 1;

        showGadget(a);
        EXPECT_EQ(rgb(x, 40), 0x484848u);  // flat dark outline
        EXPECT_EQ(rgb(r, b), 0x484848u);
        EXPECT_EQ(rgb(x + 1, 41), 0xFFFFFFu);      // face light edge
        EXPECT_EQ(rgb(r - 1, b - 1), 0x8F8FBFu);   // face dark edge
        EXPECT_EQ(rgb(x + c.tipX, 40 + c.tipY), 0x000000u);
        EXPECT_NE(rgb(x + c.tipX + c.dx, 40 + c.tipY + c.dy), 0x000000u);

        setGadgetValue(a, 1);
        EXPECT_EQ(rgb(x, 40), 0x484848u);  // sunken: dark top-left,
        EXPECT_EQ(rgb(r, b), 0xFFFFFFu);   // white bottom-right,
        EXPECT_EQ(rgb(r, 40), 0xA4A4A4u);  // mixed corners
        EXPECT_EQ(rgb(x + 1, 41), 0x97A0C0u);     // pressed face edges
        EXPECT_EQ(rgb(r - 1, b - 1), 0x7780A0u);
        EXPECT_EQ(rgb(x + c.tipX + c.dx, 40 + c.tipY + c.dy), 0x000000u);

        setGadgetValue(a, 0);
        disableGadget(a);
        // Three quarters window colour over the drawn arrow.
        EXPECT_EQ(rgb(x, 40), 0xA8A8A8u);
        EXPECT_EQ(rgb(x + c.tipX, 40 + c.tipY), 0x969696u);

        hideGadget(a);
        EXPECT_EQ(rgb(x, 40), 0xC8C8C8u);
        EXPECT_EQ(rgb(x + c.tipX, 40 + c.tipY), 0xC8C8C8u);
        x += 30;
    }
}

TEST_F(ArrowButton, UnknownDirectionHasNoSize) {
    Gadget* a = createArrowButton(gui, 50, 50, 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 0);
    EXPECT_EQ(a->height, 0);
    showGadget(a);
    EXPECT_EQ(rgb(49, 49), 0xC8C8C8u);
    EXPECT_EQ(rgb(50, 50), 0xC8C8C8u);
}

}  // namespace
