/*
 * Checks labels by reading screen pixels and by playing mouse input. Each test creates a label at
 * (50, 60) and shows it, then changes its colour, caption or state and looks at the result without
 * asking for a redraw. Characters are 8 by 16 pixels, so the caption's length fixes the rectangle
 * that is drawn, restored and clickable.
 */
#include "gadgets/label.h"

#include "gadgets/gadget_state.h"
#include "tests/gadgets/widget_screen.h"

namespace {

class LabelTest : public WidgetScreen {};

TEST_F(LabelTest, DrawsItsTextInItsColourAndVeilsItWhenDisabled) {
    Gadget* label = createLabel(gui, 50, 60, "Pen (hex):", textColour);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->width, 80);
    EXPECT_EQ(label->height, 16);
    EXPECT_FALSE(textAt(50, 60, "Pen (hex):", 0x000000)) << "created hidden";

    showGadget(label);
    EXPECT_TRUE(textAt(50, 60, "Pen (hex):", 0x000000));
    showGadget(label);
    EXPECT_TRUE(textAt(50, 60, "Pen (hex):", 0x000000)) << "showing twice, same picture";

    labelSetColour(label, 0xFF0000);
    EXPECT_EQ(static_cast<uint32_t>(label->data[0]), 0xFF0000u);
    EXPECT_TRUE(textAt(50, 60, "Pen (hex):", 0xFF0000)) << "every glyph pixel recoloured";

    // Black makes the veiled value easy to derive: 0xC8 is 200, and three quarters of that is 150,
    // or 0x96 per channel.
    labelSetColour(label, 0x000000);
    disableGadget(label);
    // Black seen through three quarters of the 0xC8C8C8 window.
    EXPECT_TRUE(textAt(50, 60, "Pen (hex):", 0x969696));

    hideGadget(label);
    for (int32_t x = 50; x < 130; ++x)
        for (int32_t y = 60; y < 76; ++y) ASSERT_EQ(rgb(x, y), 0xC8C8C8u) << x << ", " << y;
}

TEST_F(LabelTest, ShorterCaptionErasesTheOldTextAndShrinksTheLabel) {
    Gadget* label = createLabel(gui, 50, 60, "Background (hex):", textColour);
    ASSERT_NE(label, nullptr);
    showGadget(label);
    setGadgetCaption(label, "File:");
    EXPECT_EQ(label->width, 40);
    EXPECT_TRUE(textAt(50, 60, "File:", 0x000000));
    // The 17 old characters reached x 185 and the 5 new ones end at 89, so this strip held only
    // old text.
    for (int32_t x = 90; x < 50 + 8 * 17; ++x)
        for (int32_t y = 60; y < 76; ++y) ASSERT_EQ(rgb(x, y), 0xC8C8C8u) << x << ", " << y;

    // The new background is what lies under the new text: hiding leaves a clean window.
    hideGadget(label);
    for (int32_t x = 50; x < 90; ++x)
        for (int32_t y = 60; y < 76; ++y) ASSERT_EQ(rgb(x, y), 0xC8C8C8u) << x << ", " << y;
}

TEST_F(LabelTest, FiresOnAClickInsideItsTextOnly) {
    struct Case {
        const char* name;
        int32_t pressX, releaseX;
        bool fires;
    };
    // The caption shrinks from 17 to 5 characters (x 50..89) before the script runs.
    const Case cases[] = {
        {"click on the text", 60, 60, true},
        {"press on it, release elsewhere", 60, 300, false},
        {"click where the longer caption was", 120, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Gadget* label = createLabel(gui, 50, 60, "Background (hex):", textColour);
        ASSERT_NE(label, nullptr);
        showGadget(label);
        setGadgetCaption(label, "File:");
        // Row 65 is within the label's 60 to 75, so x alone decides. In the last case 120 is
        // inside the old width but past 89.
        backend->move(c.pressX, 65).press().move(c.releaseX, 65).release();
        const std::vector<Gadget*> fired = runScript();
        // A wrong count ends the test here, before fired[0] could be read from an empty vector.
        ASSERT_EQ(fired.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(fired[0], label);
        }
    }
}

}  // namespace
