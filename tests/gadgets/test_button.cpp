/*
 * Builds push buttons on a scripted screen and checks what they draw, pixel by pixel, and when
 * they fire. The appearance tests change the state directly and read the pixels back, while the
 * click test queues mouse steps and then runs them to collect the gadgets that fired. The
 * table-driven tests call fresh() for each case, because their buttons all stand at the same
 * place.
 */
#include "gadgets/button.h"

#include <functional>

#include "gadgets/gadget_state.h"
#include "tests/gadgets/widget_screen.h"

namespace {

constexpr int32_t X = 100, Y = 100, W = 110, H = 25;  // the maker's command button size

class ButtonTest : public WidgetScreen {};

// Coordinates are absolute screen positions, so the cases add X and Y themselves.
struct PixelCase {
    int32_t x, y;
    uint32_t colour;
};

// EXPECT rather than ASSERT, so one run reports every wrong pixel of a look.
void expectPixels(const std::vector<PixelCase>& cases, const char* look) {
    for (const PixelCase& c : cases)
        EXPECT_EQ(rgb(c.x, c.y), c.colour)
            << look << " at (" << c.x << ", " << c.y << ")";
}

// Glyphs are 8 pixels wide, so the nine characters of the caption take 72.
TEST_F(ButtonTest, CaptionIsCentredWithHalvesRightAndDown) {
    Gadget* b = createButton(gui, X, Y, W, H, "Open Font");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(rgb(X + 5, Y + 5), 0xC8C8C8u) << "created hidden, nothing drawn";
    showGadget(b);
    // (110 - 72) / 2 = 19 across, (25 - 16) / 2 = 4.5 rounds down to 5.
    EXPECT_TRUE(textAt(X + 19, Y + 5, "Open Font", 0x000000));

    // An odd width puts the half pixel to the right as well: (111 - 8) / 2 = 51.5.
    Gadget* odd = createButton(gui, X, 300, 111, 24, "A");
    showGadget(odd);
    EXPECT_TRUE(textAt(X + 52, 304, "A", 0x000000));
}

// A caption wider than the face starts at its left edge and stops at its
// right one; nothing is drawn outside the button.
TEST_F(ButtonTest, LongCaptionIsCutAtTheButton) {
    struct Case {
        int32_t width;
        const char* caption;
        const char* whole;  // the characters shown whole from x + 2
    };
    const Case cases[] = {
        {85, "Export BMFont", "Export BMF"},  // 104 pixels in an 83-pixel face
        {30, "Cancel", "Can"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Pixels left from the 85-pixel case would fail the 30-pixel one, whose outside columns
        // start at X + 30.
        fresh();
        Gadget* b = createButton(gui, X, Y, c.width, H, c.caption);
        ASSERT_NE(b, nullptr);
        showGadget(b);
        // In the 85-pixel button the face ends at X + 83. Ten glyphs fill X + 2 to X + 81, and the
        // eleventh would need X + 82 to X + 89, so it is cut.
        EXPECT_TRUE(textAt(X + 2, Y + 5, c.whole, 0x000000, false));
        // The columns on the right are ones an uncut caption would cross: "Cancel" would reach X +
        // 49, past X + 30, X + 31 and X + 38.
        for (int32_t y = Y - 2; y < Y + H + 2; ++y)
            for (int32_t x : {X - 2, X - 1, X + c.width, X + c.width + 1, X + c.width + 8})
                EXPECT_EQ(rgb(x, y), 0xC8C8C8u) << "outside at " << x << ", " << y;
        EXPECT_EQ(rgb(X + c.width - 1, Y + 10), 0x484848u) << "the outline is kept";
    }
}

TEST_F(ButtonTest, ReleasedPressedAndDisabledLooks) {
    Gadget* b = createButton(gui, X, Y, W, H, "Open Font");
    ASSERT_NE(b, nullptr);
    showGadget(b);
    expectPixels({{X, Y, 0x484848},                  // flat dark outline
                  {X + W - 1, Y + H - 1, 0x484848},
                  {X + 1, Y + 10, 0xFFFFFF},         // face lit on the left...
                  {X + W - 2, Y + 10, 0x8F8FBF},     // ...and dark on the right
                  {X + 5, Y + 2, 0xCFCFFF},          // first gradient row at +0
                  {X + 5, Y + H - 3, 0xCFCFFF},      // flat lower face
                  {X + 5, Y + H - 2, 0x8F8FBF}},
                 "released");

    setGadgetValue(b, 1);
    expectPixels({{X, Y, 0x484848},
                  {X + W - 1, Y + H - 1, 0xFFFFFF},  // sunken: white bottom right
                  {X + W - 1, Y, 0xA4A4A4},          // and mixed corners
                  {X, Y + H - 1, 0xA4A4A4},
                  {X + 1, Y + 10, 0x97A0C0},
                  {X + W - 2, Y + 10, 0x7780A0},
                  {X + 5, Y + H - 3, 0xB7C0E0}},
                 "pressed");
    // Pressing recolours the face but leaves the caption where it was.
    EXPECT_TRUE(textAt(X + 19, Y + 5, "Open Font", 0x000000));

    // Released first, so that the disabled look is blended over the released colours and not the
    // pressed ones.
    setGadgetValue(b, 0);
    disableGadget(b);
    // Three quarters window grey over one quarter button.
    expectPixels({{X, Y, 0xA8A8A8}, {X + 5, Y + H - 3, 0xC9C9D5}}, "disabled");
    // Each channel is blended and rounded down: black text gives (3 * 200 + 0) / 4 = 150 = 0x96,
    // and the face's 0xCF gives (600 + 207) / 4 = 201 = 0xC9.
    EXPECT_TRUE(textAt(X + 19, Y + 5, "Open Font", 0x969696));

    // Hiding must restore the whole rectangle. ASSERT stops at the first wrong pixel instead of
    // reporting up to 2750.
    hideGadget(b);
    for (int32_t y = Y; y < Y + H; ++y)
        for (int32_t x = X; x < X + W; ++x) ASSERT_EQ(rgb(x, y), 0xC8C8C8u) << x << ", " << y;
}

struct ClickCase {
    const char* name;
    int32_t state;  // the state the button is put in before the script
    std::function<void(ScriptBackend&)> script;
    size_t fires;
};

TEST_F(ButtonTest, FiresOnlyOnAReleaseOverItAfterPressingIt) {
    const int32_t inX = X + 50, inY = Y + 12, offX = X + 50, offY = Y + 80;
    const std::vector<ClickCase> cases = {
        {"click", Active, [&](ScriptBackend& s) { s.click(inX, inY); }, 1},
        {"press, slide off, release", Active,
         [&](ScriptBackend& s) { s.move(inX, inY).press().move(offX, offY).release(); }, 0},
        {"press, off, back, release", Active,
         [&](ScriptBackend& s) {
             // The button must follow the pointer while held, so the look is sampled in the middle
             // of the script. The bottom right corner tells the two looks apart: dark when
             // released, white when pressed.
             s.move(inX, inY).press().move(offX, offY);
             s.wait(5).call([] { EXPECT_EQ(rgb(X + W - 1, Y + H - 1), 0x484848u) << "off: released look"; });
             s.move(inX, inY);
             s.wait(5).call([] { EXPECT_EQ(rgb(X + W - 1, Y + H - 1), 0xFFFFFFu) << "back: pressed look"; });
             s.release();
         },
         1},
        {"pressed elsewhere, released over it", Active,
         [&](ScriptBackend& s) { s.move(offX, offY).press().move(inX, inY).release(); }, 0},
        {"disabled", Disabled, [&](ScriptBackend& s) { s.click(inX, inY); }, 0},
        {"hidden", Hidden, [&](ScriptBackend& s) { s.click(inX, inY); }, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Gadget* b = createButton(gui, X, Y, W, H, "Open Font");
        ASSERT_NE(b, nullptr);
        if (c.state == Active) showGadget(b);
        if (c.state == Disabled) disableGadget(b);
        // This only queues the steps; they and their callbacks run inside runScript(), so the
        // button must already be in its starting state.
        c.script(*backend);
        const std::vector<Gadget*> fired = runScript();
        EXPECT_EQ(fired.size(), c.fires);
        for (Gadget* f : fired) EXPECT_EQ(f, b);
        EXPECT_EQ(b->value, 0) << "a button ends released";
        // The other states have no such pixel: a hidden button draws nothing and a disabled one
        // has its outline blended to grey.
        if (c.state == Active) {
            EXPECT_EQ(rgb(X + W - 1, Y + H - 1), 0x484848u);
        }
        EXPECT_EQ(gui->focusGadget, nullptr) << "a button never takes the focus";
    }
}

}  // namespace
