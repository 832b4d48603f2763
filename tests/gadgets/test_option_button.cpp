/*
 * Drives option buttons through a scripted pointer and checks their group links, pixels, values
 * and fired gadgets. A group is built leader first, since later members join by passing the
 * leader, and is then shown. Pointer steps are queued on the backend and take effect when
 * runScript plays them, returning the gadgets that fired. Values and screen are compared only
 * after that.
 */
#include "gadgets/option_button.h"

#include <array>

#include "gadgets/gadget_state.h"
#include "tests/gadgets/widget_screen.h"

namespace {

// Rows are 20 apart and an option is 16 high, so 4 window rows separate neighbours and Ys[i] + 8
// lies inside member i alone.
constexpr int32_t X = 30;
constexpr int32_t Ys[3] = {200, 220, 240};
const char* const kCaptions[3] = {"DRAW STRING optimized", "Freetype Original Style",
                                  "condensed"};

class OptionButtonTest : public WidgetScreen {
protected:
    // The maker's style group: the first leads, the other two join it.
    std::array<Gadget*, 3> makeGroup(std::array<int32_t, 3> values) {
        // The order matters: o[0] must exist before it can be passed as the group of the other
        // two.
        std::array<Gadget*, 3> o{};
        o[0] = createOptionButton(gui, X, Ys[0], values[0], kCaptions[0], nullptr);
        o[1] = createOptionButton(gui, X, Ys[1], values[1], kCaptions[1], o[0]);
        o[2] = createOptionButton(gui, X, Ys[2], values[2], kCaptions[2], o[0]);
        for (Gadget* g : o) EXPECT_NE(g, nullptr);
        return o;
    }
};

TEST_F(OptionButtonTest, SizeAndGroupLinks) {
    auto o = makeGroup({1, 0, 0});
    // 21 characters of 8 pixels plus 20 for the ring and its gap: 188.
    EXPECT_EQ(o[0]->width, 8 * 21 + 20);
    EXPECT_EQ(o[0]->height, 16);
    EXPECT_EQ(optionGroupLeader(o[0]), o[0]);
    EXPECT_EQ(optionGroupLast(o[0]), o[2]);
    EXPECT_EQ(optionNextInGroup(o[0]), o[1]);
    EXPECT_EQ(optionNextInGroup(o[1]), o[2]);
    EXPECT_EQ(optionNextInGroup(o[2]), nullptr);
    EXPECT_EQ(optionGroupLeader(o[2]), o[0]);
    EXPECT_EQ(optionGroupLast(o[1]), nullptr) << "only the leader knows the last member";

    Gadget* lone = createOptionButton(gui, X, 300, 0, "", nullptr);
    // With no caption the gap goes too, leaving 16 instead of 20.
    EXPECT_EQ(lone->width, 16);
    // A group argument that leads no group: the new option leads its own.
    Gadget* stray = createOptionButton(gui, X, 320, 0, "x", o[1]);
    EXPECT_EQ(optionGroupLeader(stray), stray);
    EXPECT_EQ(optionGroupLast(o[0]), o[2]);
}

TEST_F(OptionButtonTest, RingKnobAndCaptionInEachState) {
    auto o = makeGroup({1, 0, 0});
    showGadgets(o[0], o[2]);
    const int32_t y = Ys[0], y1 = Ys[1];
    // Ring at (x + 2, y + 2): dark top segment, white lower right.
    EXPECT_EQ(rgb(X + 6, y + 2), 0x484848u);
    EXPECT_EQ(rgb(X + 13, y + 7), 0xFFFFFFu);
    // Knob at (x + 4, y + 4): its flat pressed-face middle; none on the unselected.
    EXPECT_EQ(rgb(X + 5, y + 8), 0xB7C0E0u);
    EXPECT_EQ(rgb(X + 5, y1 + 8), 0xC8C8C8u);
    EXPECT_TRUE(textAt(X + 20, y, kCaptions[0], 0x000000));
    EXPECT_TRUE(textAt(X + 20, y1, kCaptions[1], 0x000000));

    disableGadget(o[0]);
    EXPECT_EQ(rgb(X + 6, y + 2), 0xA8A8A8u);
    // The veil moves each channel 192/256 of the way to 0xC8: 0xB7 is 183, and 183 + 17 * 192 /
    // 256 = 195, which is 0xC3.
    EXPECT_EQ(rgb(X + 5, y + 8), 0xC3C6CEu);
    EXPECT_TRUE(textAt(X + 20, y, kCaptions[0], 0x969696));

    hideGadget(o[0]);
    for (int32_t py = y; py < y + 16; ++py)
        for (int32_t px = X; px < X + o[0]->width; ++px)
            ASSERT_EQ(rgb(px, py), 0xC8C8C8u) << px << ", " << py;
}

TEST_F(OptionButtonTest, ShorterCaptionErasesTheOldText) {
    auto o = makeGroup({1, 0, 0});
    showGadget(o[1]);
    setGadgetCaption(o[1], "small");
    EXPECT_EQ(o[1]->width, 8 * 5 + 20);
    EXPECT_TRUE(textAt(X + 20, Ys[1], "small", 0x000000));
    // The new caption ends at X + 59; the old one, 23 characters, reached X + 203, so this strip
    // would show any leftover.
    for (int32_t py = Ys[1]; py < Ys[1] + 16; ++py)
        for (int32_t px = X + 60; px < X + 20 + 8 * 23; ++px)
            ASSERT_EQ(rgb(px, py), 0xC8C8C8u) << px << ", " << py;
}

TEST_F(OptionButtonTest, AClickSelectsOnlyTheClickedMember) {
    struct Case {
        const char* name;
        std::array<int32_t, 3> initial;
        int32_t disabled;  // member shown disabled, or -1
        int32_t pressed, releasedOver;  // member indices; 3 = empty window space
        std::array<int32_t, 3> after;
        int32_t fired;  // member index or -1
    };
    // Initial values are taken as given, even two selected at once; only a completed click makes
    // the group exclusive. Clicking the selected member changes no value but still fires.
    const Case cases[] = {
        {"another member", {1, 0, 0}, -1, 1, 1, {0, 1, 0}, 1},
        {"the selected member again", {1, 0, 0}, -1, 0, 0, {1, 0, 0}, 0},
        {"two selected until the first click", {1, 1, 0}, -1, 2, 2, {0, 0, 1}, 2},
        {"release outside", {1, 0, 0}, -1, 2, 3, {1, 0, 0}, -1},
        {"release over another member", {1, 0, 0}, -1, 2, 1, {1, 0, 0}, -1},
        {"a disabled member is still cleared", {1, 0, 0}, 0, 2, 2, {0, 0, 1}, 2},
        {"a disabled member cannot be clicked", {0, 1, 0}, 0, 0, 0, {0, 1, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        auto o = makeGroup(c.initial);
        showGadgets(o[0], o[2]);
        if (c.disabled >= 0) disableGadget(o[c.disabled]);
        // Index 3 maps to y 400, well below the last row, which ends at 255.
        auto yOf = [](int32_t i) { return i < 3 ? Ys[i] + 8 : 400; };
        backend->move(X + 30, yOf(c.pressed)).press().move(X + 30, yOf(c.releasedOver)).release();
        const std::vector<Gadget*> fired = runScript();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(o[i]->value, c.after[i]) << "member " << i;
            // The knob shows exactly the value, veiled on the disabled member.
            const uint32_t knob = i == c.disabled ? 0xC3C6CEu : 0xB7C0E0u;
            // A cleared member needs no veiled variant: the window colour is the veil's own
            // target, so it looks the same either way.
            EXPECT_EQ(rgb(X + 5, Ys[i] + 8), c.after[i] ? knob : 0xC8C8C8u) << "member " << i;
        }
        if (c.fired < 0) {
            EXPECT_TRUE(fired.empty());
        } else {
            // Stops the test before fired[0] could read an empty vector.
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_EQ(fired[0], o[c.fired]);
        }
    }
}

TEST_F(OptionButtonTest, ALoneOptionTurnsOnButNeverOff) {
    Gadget* lone = createOptionButton(gui, X, 300, 0, "alone", nullptr);
    showGadget(lone);
    // Both clicks fire, yet the second leaves the value at 1.
    backend->click(X + 5, 305).click(X + 5, 305);
    EXPECT_EQ(runScript().size(), 2u);
    EXPECT_EQ(lone->value, 1);
}

}  // namespace
