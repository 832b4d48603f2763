// Scroll track and scrollbar: the set-up arithmetic as one table, then
// trough presses, thumb drags, arrows at the limits and the look.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "gadgets/scroll_bar.h"
#include "gadgets/scroll_track.h"
#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "tests/gadgets/widget_screen.h"

namespace {

class ScrollBar : public WidgetScreen {};

enum { Min = 0, Max = 1, ThumbPos = 2, ThumbLen = 6, Page = 7, Span = 8, Value = 15 };

struct SetUpCase {
    const char* what;
    int32_t length, min, max, value, page;
    int32_t span, thumbLen, thumbPos, storedValue, storedMax;
};

TEST_F(ScrollBar, TrackSetUpTable) {
    const SetUpCase cases[] = {
        // The maker's preview bar before any font: its track is 545 - 32 long.
        {"maker bar, no font", 513, 0, 0, 0, 545, -544, 511, 1, 0, 0},
        // 543 * 545 / 1000 = 295.935; 455 / 455 * 247 + 1 = 248, last pixel 543.
        {"0..999 page 545 at the end", 545, 0, 999, 455, 545, 455, 296, 248, 455, 999},
        {"0..999 page 545 at the start", 545, 0, 999, 0, 545, 455, 296, 1, 0, 999},
        {"value above the range", 545, 0, 999, 5000, 545, 455, 296, 248, 455, 999},
        {"value below the range", 545, 0, 999, -7, 545, 455, 296, 1, 0, 999},
        {"computed thumb 5 becomes 8", 102, 0, 99, 0, 5, 95, 8, 1, 0, 99},
        {"computed thumb 6 stays 6", 102, 0, 99, 0, 6, 94, 6, 1, 0, 99},
        // 13 / 2 = 6.5 rounds to the even 6.
        {"thumb length half rounds to even", 15, 0, 1, 0, 1, 1, 6, 1, 0, 1},
        // 7 * 5 / 7 = 5 -> 8, then at most length - 2.
        {"thumb at most length - 2", 9, 0, 6, 0, 5, 2, 7, 1, 0, 6},
        // Thumb 8 (13 / 3 too short), travel 5: 1 / 2 * 5 + 1 = 3.5 rounds to 4.
        {"thumb position half rounds to even", 15, 0, 2, 1, 1, 2, 8, 4, 1, 2},
        {"max below min becomes min", 100, 5, 2, 0, 1, 0, 98, 1, 5, 5},
        // 50 / 90 * 489 + 1 = 272.67.
        {"negative range", 545, -100, -1, -50, 10, 90, 54, 273, -50, -1},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        Gadget* t = createScrollTrack(gui, 10, 10, c.length, c.min, c.max, c.value, c.page, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.length);
        EXPECT_EQ(t->height, 15);
        EXPECT_EQ(t->data[Span], c.span);
        EXPECT_EQ(t->data[ThumbLen], c.thumbLen);
        EXPECT_EQ(t->data[ThumbPos], c.thumbPos);
        EXPECT_EQ(t->data[Max], c.storedMax);
        EXPECT_EQ(scrollTrackGetValue(t), c.storedValue);

        // The same figures come back through set-range and set-value.
        Gadget* u = createScrollTrack(gui, 10, 40, c.length, 0, 0, 0, c.page, 1);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->width, 15);
        EXPECT_EQ(u->height, c.length);
        scrollTrackSetRange(u, c.min, c.max, 0);
        scrollTrackSetValue(u, c.value);
        EXPECT_EQ(u->data[Span], c.span);
        EXPECT_EQ(u->data[ThumbLen], c.thumbLen);
        EXPECT_EQ(u->data[ThumbPos], c.thumbPos);
        EXPECT_EQ(scrollTrackGetValue(u), c.storedValue);
    }
}

TEST_F(ScrollBar, SetRangeKeepsOrReplacesThePage) {
    Gadget* t = createScrollTrack(gui, 10, 10, 545, 0, 999, 300, 545, 0);
    scrollTrackSetRange(t, 0, 1999, 0);  // page kept: span 1455, value kept
    EXPECT_EQ(t->data[Page], 545);
    EXPECT_EQ(t->data[Span], 1455);
    EXPECT_EQ(scrollTrackGetValue(t), 300);
    scrollTrackSetRange(t, 0, 199, 100);  // span 100: the value is clamped
    EXPECT_EQ(t->data[Page], 100);
    EXPECT_EQ(scrollTrackGetValue(t), 100);
    EXPECT_EQ(t->data[ThumbPos], 543 - t->data[ThumbLen] + 1);
}

TEST_F(ScrollBar, MakersBarBeforeAnyFontNeverMovesOrFires) {
    Gadget* sb = createScrollBar(gui, 20, 450, 545, 0, 0, 0, 545, 0);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->width, 545);
    EXPECT_EQ(sb->height, 15);
    Gadget* track = sb->children[1];
    EXPECT_EQ(track->x, 36);
    EXPECT_EQ(track->width, 513);
    EXPECT_EQ(sb->children[2]->x, 549);
    showGadget(sb);
    // Both arrows, both ends of the trough, and a thumb dragged either way.
    backend->click(25, 455).click(560, 455).click(36, 455).click(548, 455)
        .move(300, 455).press().move(590, 455).move(0, 455).move(300, 400).release().wait(20);
    EXPECT_TRUE(runScript().empty());
    EXPECT_EQ(scrollBarGetValue(sb), 0);
    EXPECT_EQ(track->data[ThumbPos], 1);
}

// A bar whose track is 545 long (thumb 148 of range 0..1999, page 545).
struct Bar {
    Gadget* sb;
    Gadget* track;
    int32_t trackX;
};

Bar makeBar(Gui* gui) {
    Gadget* sb = createScrollBar(gui, 20, 100, 577, 0, 1999, 0, 545, 0);
    return {sb, sb ? sb->children[1] : nullptr, 36};
}

TEST_F(ScrollBar, TroughPressesMoveAPageAndTheThumbFollows) {
    Bar b = makeBar(gui);
    ASSERT_NE(b.sb, nullptr);
    ASSERT_EQ(b.track->data[ThumbLen], 148);  // 543 * 545 / 2000 = 147.97
    showGadget(b.sb);
    struct Seen { int32_t value, thumbPos; uint32_t thumbEdge, beforeThumb; };
    std::vector<Seen> seen;
    auto look = [&] {
        const int32_t p = b.track->data[ThumbPos];
        seen.push_back({scrollBarGetValue(b.sb), p, rgb(b.trackX + p, 101),
                        rgb(b.trackX + p - 1, 101)});
    };
    // After the thumb, twice (the second holds on for 300 ms: no repeat), then before it.
    backend->click(b.trackX + 400, 105).wait(5).call(look)
        .move(b.trackX + 400, 105).press().wait(300).release().wait(5).call(look)
        .click(b.trackX + 100, 105).wait(5).call(look).wait(20);
    const std::vector<Gadget*> fired = runScript();
    EXPECT_EQ(fired.size(), 3u);
    ASSERT_EQ(seen.size(), 3u);
    // 545 / 1455 * 395 + 1 = 148.96; 1090 / 1455 * 395 + 1 = 296.91.
    const Seen expected[] = {{545, 149, 0, 0}, {1090, 297, 0, 0}, {545, 149, 0, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(seen[i].value, expected[i].value);
        EXPECT_EQ(seen[i].thumbPos, expected[i].thumbPos);
        EXPECT_EQ(seen[i].thumbEdge, 0xFFFFFFu);   // the thumb face's light edge
        EXPECT_EQ(seen[i].beforeThumb, 0xB3B3B3u); // the trough just before it
    }
}

TEST_F(ScrollBar, DragsPastEitherEndStopAtTheEnds) {
    Bar b = makeBar(gui);
    showGadget(b.sb);
    struct Seen { int32_t value, thumbPos; };
    std::vector<Seen> seen;
    auto look = [&] { seen.push_back({scrollBarGetValue(b.sb), b.track->data[ThumbPos]}); };
    // Grab the thumb 10 pixels in, leave the bar upwards and run off both ends.
    backend->move(b.trackX + 11, 105).press().move(b.trackX + 100, 60).wait(5).call(look)
        .move(595, 60).wait(5).call(look).move(1, 300).wait(5).call(look).release().wait(20);
    const std::vector<Gadget*> fired = runScript();
    ASSERT_EQ(seen.size(), 3u);
    // thumbPos 90: 89 * 1455 / 395 = 327.8.
    EXPECT_EQ(seen[0].thumbPos, 90);
    EXPECT_EQ(seen[0].value, 328);
    EXPECT_EQ(seen[1].thumbPos, 545 - 1 - 148);
    EXPECT_EQ(seen[1].value, 1455);
    EXPECT_EQ(seen[2].thumbPos, 1);
    EXPECT_EQ(seen[2].value, 0);
    EXPECT_EQ(fired.size(), 3u);  // one fire per changed value
    EXPECT_EQ(b.track->value, 0);  // released
    EXPECT_EQ(b.track->data[4], 0);
}

TEST_F(ScrollBar, SpecExampleThumbDraggedToTheEnd) {
    Gadget* sb = createScrollBar(gui, 20, 100, 577, 0, 999, 0, 545, 0);
    showGadget(sb);
    backend->move(40, 105).press().move(599, 105).release().wait(20);
    runScript();
    EXPECT_EQ(sb->children[1]->data[ThumbPos], 248);
    EXPECT_EQ(scrollBarGetValue(sb), 455);
}

TEST_F(ScrollBar, ArrowsStepByOneAndAtTheirLimitLookPressedWithoutFiring) {
    Gadget* upper = createScrollBar(gui, 20, 100, 577, 0, 999, 454, 545, 0);
    Gadget* lower = createScrollBar(gui, 20, 200, 577, 0, 999, 0, 545, 0);
    showGadget(upper);
    showGadget(lower);
    std::vector<int32_t> values;
    int32_t secondLook = -1, firstLook = -1;
    auto value = [&](Gadget* sb) { return [&values, sb] { values.push_back(scrollBarGetValue(sb)); }; };
    // Upper bar: its second arrow steps 454 -> 455, then sits at the limit (a
    // look while held). Lower bar: its first arrow at the minimum.
    backend->click(590, 105).wait(5).call(value(upper))
        .move(590, 105).press().wait(5).call([&] { secondLook = upper->children[2]->value; })
        .release().wait(5).call(value(upper))
        .move(25, 205).press().wait(5).call([&] { firstLook = lower->children[0]->value; })
        .release().wait(5).call(value(lower))
        .wait(20);
    const std::vector<Gadget*> fired = runScript();
    EXPECT_EQ(fired, (std::vector<Gadget*>{upper}));
    EXPECT_EQ(values, (std::vector<int32_t>{455, 455, 0}));
    EXPECT_EQ(secondLook, 1);
    EXPECT_EQ(firstLook, 1);
}

// Setting the value from the program moves and redraws the thumb but does
// not fire.
TEST_F(ScrollBar, SetValueRedrawsWithoutFiring) {
    Gadget* sb = createScrollBar(gui, 20, 100, 577, 0, 999, 0, 545, 0);
    showGadget(sb);
    scrollBarSetValue(sb, 455);
    EXPECT_EQ(sb->children[1]->data[ThumbPos], 248);  // track redrawn at the new place
    EXPECT_EQ(rgb(36 + 248, 101), 0xFFFFFFu);
    EXPECT_TRUE(runScript().empty());
    EXPECT_EQ(scrollBarGetValue(sb), 455);
}

// After a set-up or a value set from the program (as the wheel does) the bar
// agrees with the value it was given: the next change fires, and a press
// that changes nothing does not. Each row first moves the bar 0..999 (page
// 545) to 455 with a trough press, then sets it anew.
TEST_F(ScrollBar, SetupLeavesTheBarAgreeingWithItsValue) {
    constexpr int32_t Trough = 500, FirstArrow = 25, SecondArrow = 590;
    const struct { const char* what; int32_t setupValue, clickX; bool fires; int32_t after; } cases[] = {
        {"back to 0, the trough again", 0, Trough, true, 455},
        {"back to 0, the second arrow", 0, SecondArrow, true, 1},
        {"to 100, the first arrow", 100, FirstArrow, true, 99},
        {"kept at 455, the second arrow at the limit", 455, SecondArrow, false, 455},
        {"5000 clamped to 455, the second arrow", 5000, SecondArrow, false, 455},
        {"0, the first arrow at the limit", 0, FirstArrow, false, 0},
    };
    for (const auto& c : cases)
    for (const bool setup : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (setup ? ", set up" : ", value set"));
        fresh();
        Gadget* sb = createScrollBar(gui, 20, 100, 577, 0, 999, 0, 545, 0);
        showGadget(sb);
        int32_t afterSetup = -1;
        backend->click(Trough, 105).wait(5).call([&] {
            if (setup)
                scrollBarSetup(sb, 0, 999, c.setupValue, 0);
            else
                scrollBarSetValue(sb, c.setupValue);
            afterSetup = scrollBarGetValue(sb);
        });
        backend->click(c.clickX, 105).wait(20);
        const std::vector<Gadget*> fired = runScript();
        EXPECT_EQ(afterSetup, c.setupValue < 455 ? c.setupValue : 455);
        EXPECT_EQ(fired.size(), c.fires ? 2u : 1u);
        EXPECT_EQ(scrollBarGetValue(sb), c.after);
    }
}

// An arrow moves the value by the bar's step, clamped at either end.
TEST_F(ScrollBar, ArrowsMoveByTheStepSetAndStopAtTheEnds) {
    const struct { int32_t step, start, clickX, after; } cases[] = {
        {8, 0, 590, 8},  {8, 100, 590, 108}, {8, 450, 590, 455},
        {8, 100, 25, 92}, {8, 5, 25, 0},     {0, 100, 590, 101},  // below 1 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " from " + std::to_string(c.start) +
                     " at x " + std::to_string(c.clickX));
        fresh();
        Gadget* sb = createScrollBar(gui, 20, 100, 577, 0, 999, 0, 545, 0);
        showGadget(sb);
        scrollBarSetStep(sb, c.step);
        scrollBarSetup(sb, 0, 999, c.start, 0);
        backend->click(c.clickX, 105).wait(20);
        const std::vector<Gadget*> fired = runScript();
        EXPECT_EQ(fired.size(), 1u);
        EXPECT_EQ(scrollBarGetValue(sb), c.after);
    }
}

TEST_F(ScrollBar, AClickWithinOnePollIntervalStillSteps) {
    Gadget* sb = createScrollBar(gui, 20, 100, 577, 0, 999, 0, 545, 0);
    showGadget(sb);
    // Press and release at the same instant, as a touchpad tap can come.
    backend->move(590, 105).gap(0).press().release().gap(10).move(300, 300).wait(20);
    EXPECT_EQ(runScript(), (std::vector<Gadget*>{sb}));
    EXPECT_EQ(scrollBarGetValue(sb), 1);
    EXPECT_EQ(sb->children[2]->value, 0);  // and the arrow was released again
}

TEST_F(ScrollBar, DragOnATrackWhoseThumbFillsTheInsideTakesMin) {
    // Thumb 7 of 7 inside pixels with span 2: no travel to divide by.
    Gadget* t = createScrollTrack(gui, 100, 100, 9, 0, 6, 2, 5, 0);
    showGadget(t);
    ASSERT_EQ(t->data[ThumbLen], 7);
    backend->move(104, 105).press().move(150, 105).move(20, 105).release().wait(20);
    const std::vector<Gadget*> fired = runScript();
    EXPECT_EQ(scrollTrackGetValue(t), 0);
    EXPECT_EQ(t->data[ThumbPos], 1);
    EXPECT_FALSE(fired.empty());  // the press, and the drag step that changed 2 to 0
}

TEST_F(ScrollBar, LookActiveHeldAndDisabled) {
    // Horizontal track 545 long, 0..999 page 545: thumb 296 at 1.
    Gadget* h = createScrollTrack(gui, 20, 100, 545, 0, 999, 0, 545, 0);
    // Vertical track 100 long, 0..99 page 10: thumb 10 at 1.
    Gadget* v = createScrollTrack(gui, 20, 200, 100, 0, 99, 0, 10, 1);
    showGadget(h);
    showGadget(v);
    EXPECT_EQ(rgb(20, 100), 0x484848u);    // sunken border
    EXPECT_EQ(rgb(564, 114), 0xFFFFFFu);
    EXPECT_EQ(rgb(564, 100), 0xA4A4A4u);
    EXPECT_EQ(rgb(400, 101), 0xB3B3B3u);   // trough: window - 21
    EXPECT_EQ(rgb(21, 101), 0xFFFFFFu);    // thumb face, light edge
    EXPECT_EQ(rgb(316, 113), 0x8F8FBFu);   // and dark edge
    EXPECT_EQ(rgb(317, 108), 0x484848u);   // shadow right of the thumb
    EXPECT_EQ(rgb(21, 201), 0xFFFFFFu);    // vertical thumb from row 1
    EXPECT_EQ(rgb(33, 210), 0x8F8FBFu);
    EXPECT_EQ(rgb(27, 211), 0x484848u);    // shadow under it
    EXPECT_EQ(rgb(27, 212), 0xB3B3B3u);

    setGadgetValue(h, 1);  // held: pressed face, no shadow
    EXPECT_EQ(rgb(21, 101), 0x97A0C0u);
    EXPECT_EQ(rgb(317, 108), 0xB3B3B3u);

    setGadgetValue(h, 0);
    disableGadget(h);
    EXPECT_EQ(rgb(20, 100), 0xA8A8A8u);
    EXPECT_EQ(rgb(400, 101), 0xC2C2C2u);  // 179 + floor(21 * 192 / 256)
    hideGadget(h);
    EXPECT_EQ(rgb(20, 100), 0xC8C8C8u);
    EXPECT_EQ(rgb(21, 101), 0xC8C8C8u);
}

TEST_F(ScrollBar, StateOperationsCarryTheChildren) {
    Gadget* sb = createScrollBar(gui, 20, 300, 100, 0, 9, 0, 5, 1);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->width, 15);
    EXPECT_EQ(sb->height, 100);
    EXPECT_EQ(sb->children[1]->y, 316);
    EXPECT_EQ(sb->children[1]->height, 68);
    EXPECT_EQ(sb->children[2]->y, 384);
    disableGadget(sb);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sb->children[i]->state, Disabled);
    EXPECT_EQ(rgb(20, 300), 0xA8A8A8u);  // veiled arrow outline
    EXPECT_EQ(rgb(20, 316), 0xA8A8A8u);  // veiled track border
    // A disabled bar is not hit: pressing it does nothing.
    backend->click(25, 390).wait(20);
    EXPECT_TRUE(runScript().empty());
    EXPECT_EQ(scrollBarGetValue(sb), 0);
    hideGadget(sb);
    EXPECT_EQ(rgb(20, 300), 0xC8C8C8u);
    EXPECT_EQ(rgb(20, 316), 0xC8C8C8u);
}

}  // namespace
