// Gui and Gadget records: creation order, saving the screen under a gadget,
// the redraw model (hidden, active, disabled veil) and destruction.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "gadgets/text_buffer.h"
#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"

namespace {

// A distinct colour for every screen pixel, alpha included, so a copy that
// lands one pixel off or drops a byte shows.
uint32_t patternAt(int32_t x, int32_t y) {
    return 0x80000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | uint32_t((x + y) & 0xFF);
}

void fillPattern() {
    Image* s = screen();
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width; ++x) *pixelAddress(s, x, y) = patternAt(x, y);
}

std::vector<uint32_t> screenPixels() {
    Image* s = screen();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width; ++x) out.push_back(*pixelAddress(s, x, y));
    return out;
}

uint32_t rgbAt(int32_t x, int32_t y) { return getPixel(screen(), x, y) & 0xFFFFFFu; }

// A swatch fills its rectangle with data[0] and keeps to the redraw model.
void drawSwatch(Gadget* g) {
    lockScreen();
    if (g->state == Hidden) {
        restoreBackground(g);
    } else {
        drawFilledRectangle(screen(), g->x, g->y, g->x + g->width - 1, g->y + g->height - 1,
                            uint32_t(g->data[0]));
        if (g->state == Disabled) veilGadget(g);
    }
    unlockScreen();
}

Gadget* createSwatch(Gui* gui, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    g->width = w;
    g->height = h;
    g->data[0] = int32_t(colour);
    g->drawRoutine = drawSwatch;
    g->refreshRoutine = drawSwatch;
    return finishGadget(g);
}

TextBuffer* newBuffer(const std::string& content) {
    TextBuffer* tb = new (std::nothrow) TextBuffer;
    initTextBuffer(tb);
    setText(tb, content, "|");
    return tb;
}

// A small composite: a private Gui with two swatches, the first owning a
// buffer it lends to the parent, the second a composite itself.
Gadget* createTestComposite(Gui* gui, int32_t x, int32_t y) {
    Gadget* g = newGadget(gui);
    g->x = x;
    g->y = y;
    g->width = 40;
    g->height = 20;
    g->data[0] = 0x00202020;
    g->privateGui = createGui();
    Gadget* a = createSwatch(g->privateGui, x + 2, y + 2, 10, 10, 0x00FF0000);
    a->text = newBuffer("one|two");
    Gadget* b = createSwatch(g->privateGui, x + 20, y + 2, 10, 10, 0x0000FF00);
    b->privateGui = createGui();
    b->children[0] = createSwatch(b->privateGui, x + 21, y + 3, 4, 4, 0x000000FF);
    b->children[0]->text = newBuffer("deep");
    g->children[0] = a;
    g->children[1] = b;
    g->sharedText = a->text;
    g->text = newBuffer("own");
    g->mask = createImage(40, 20, 0xFF000000u);
    g->spareImage[0] = createImage(3, 3);
    g->spareImage[1] = createImage(2, 2);
    g->drawRoutine = drawSwatch;
    return finishGadget(g);
}

class GuiRecords : public ::testing::Test {
protected:
    void SetUp() override {
        backend.setCloseWhenDry(false);
        ASSERT_TRUE(openScreen(100, 60, &backend));
        fillPattern();
        gui = createGui();
        ASSERT_NE(gui, nullptr);
        disabledAlpha = 191;
    }
    void TearDown() override {
        destroyGui(gui);
        closeScreen();
    }
    ScriptBackend backend;
    Gui* gui = nullptr;
};

TEST_F(GuiRecords, NewGuiIsZeroAndGadgetsKeepCreationOrder) {
    EXPECT_EQ(gui->keyText, "");
    EXPECT_EQ(gui->keyCode, 0);
    EXPECT_EQ(gui->firstGadget, nullptr);
    EXPECT_EQ(gui->lastGadget, nullptr);
    EXPECT_EQ(gui->focusGadget, nullptr);
    EXPECT_EQ(gui->quitRequested, 0);

    std::vector<uint32_t> before = screenPixels();
    Gadget* a = createSwatch(gui, 0, 0, 10, 10, 0x00FFFFFF);
    Gadget* b = createSwatch(gui, 5, 5, 10, 10, 0x00FFFFFF);
    Gadget* c = createSwatch(gui, 8, 8, 10, 10, 0x00FFFFFF);
    EXPECT_EQ(gui->firstGadget, a);
    EXPECT_EQ(gui->lastGadget, c);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, nullptr);
    for (Gadget* g : {a, b, c}) {
        EXPECT_EQ(g->gui, gui);
        EXPECT_EQ(g->state, Hidden);
        EXPECT_EQ(g->value, 0);
    }
    // Created hidden: nothing drawn.
    EXPECT_EQ(screenPixels(), before);
}

TEST_F(GuiRecords, SaveBackgroundCopiesTheScreenOrKeepsTheMaskFill) {
    Gadget* inside = createSwatch(gui, 30, 20, 12, 7, 0);
    ASSERT_NE(inside->background, nullptr);
    EXPECT_EQ(inside->background->width, 12);
    EXPECT_EQ(inside->background->height, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(getPixel(inside->background, x, y), patternAt(30 + x, 20 + y)) << x << "," << y;

    // Not wholly inside the window: the copy is refused, the fill stays.
    Gadget* straddling = createSwatch(gui, 95, 50, 10, 5, 0);
    ASSERT_NE(straddling->background, nullptr);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(getPixel(straddling->background, x, y), kMaskColour);

    Gadget* empty = createSwatch(gui, 10, 10, 0, 5, 0);
    EXPECT_EQ(empty->background, nullptr);

    // With a mask, pixels outside the shape become the mask colour.
    Gadget* shaped = newGadget(gui);
    shaped->x = 4;
    shaped->y = 6;
    shaped->width = 3;
    shaped->height = 2;
    shaped->mask = createImage(3, 2, 0xFF000000u);
    setPixel(shaped->mask, 1, 0, kMaskColour);
    setPixel(shaped->mask, 2, 1, kMaskColour);
    finishGadget(shaped);
    EXPECT_EQ(getPixel(shaped->background, 0, 0), patternAt(4, 6));
    EXPECT_EQ(getPixel(shaped->background, 1, 0), kMaskColour);
    EXPECT_EQ(getPixel(shaped->background, 2, 1), kMaskColour);
    EXPECT_EQ(getPixel(shaped->background, 1, 1), patternAt(5, 7));
}

TEST_F(GuiRecords, RedrawModelHiddenRestoresAndDisabledVeils) {
    // Background: a flat 0x001080 block with one mask-coloured pixel in it.
    drawFilledRectangle(screen(), 10, 10, 19, 19, 0xFF001080u);
    setPixel(screen(), 12, 12, kMaskColour);
    Gadget* g = createSwatch(gui, 10, 10, 10, 10, 0xFFFF0301u);

    showGadget(g);
    EXPECT_EQ(rgbAt(10, 10), 0xFF0301u);
    EXPECT_EQ(rgbAt(12, 12), 0xFF0301u);

    // Each channel: screen + floor((background - screen) * 192 / 256).
    // red 255 + floor(-191.25) = 63, green 3 + floor(9.75) = 12,
    // blue 1 + floor(95.25) = 96.
    disableGadget(g);
    EXPECT_EQ(rgbAt(10, 10), 0x3F0C60u);
    EXPECT_EQ(rgbAt(19, 19), 0x3F0C60u);
    EXPECT_EQ(rgbAt(12, 12), 0xFF0301u);  // mask pixel of the background skipped
    EXPECT_EQ(rgbAt(20, 19), patternAt(20, 19) & 0xFFFFFFu);  // nothing outside

    // Hidden puts every background pixel back, the mask-coloured one included.
    hideGadget(g);
    EXPECT_EQ(getPixel(screen(), 10, 10), 0xFF001080u);
    EXPECT_EQ(getPixel(screen(), 12, 12), kMaskColour);
    EXPECT_EQ(rgbAt(9, 10), patternAt(9, 10) & 0xFFFFFFu);
}

TEST_F(GuiRecords, VeilFollowsTheThemeAlpha) {
    drawFilledRectangle(screen(), 0, 0, 9, 9, 0xFF000000u);
    Gadget* g = createSwatch(gui, 0, 0, 10, 10, 0xFFFFFFFFu);
    struct Case {
        int32_t alpha;
        uint32_t rgb;
    } cases[] = {
        {255, 0x000000u},  // all background
        {127, 0x7F7F7Fu},  // 255 + floor(-255 * 128 / 256) = 127
        {0, 0xFEFEFEu},    // 255 + floor(-255 / 256) = 254
    };
    for (const Case& c : cases) {
        disabledAlpha = c.alpha;
        disableGadget(g);
        EXPECT_EQ(rgbAt(5, 5), c.rgb) << "alpha " << c.alpha;
    }
}

TEST_F(GuiRecords, HidingANewerGadgetShowsTheOneItCoveredAgain) {
    Gadget* lower = createSwatch(gui, 20, 20, 20, 20, 0xFFAA0000u);
    showGadget(lower);
    Gadget* upper = createSwatch(gui, 30, 30, 20, 20, 0xFF00AA00u);
    showGadget(upper);
    EXPECT_EQ(rgbAt(35, 35), 0x00AA00u);
    hideGadget(upper);
    EXPECT_EQ(rgbAt(35, 35), 0xAA0000u);  // lower's pixels were saved under upper
    EXPECT_EQ(rgbAt(45, 45), patternAt(45, 45) & 0xFFFFFFu);
}

TEST_F(GuiRecords, DestroyingAGuiFreesCompositesAndLeavesTheScreen) {
    createSwatch(gui, 0, 0, 10, 10, 0xFF123456u);
    Gadget* composite = createTestComposite(gui, 40, 30);
    ASSERT_NE(composite, nullptr);
    createSwatch(gui, 60, 5, 10, 10, 0xFF654321u);
    showGadgets(gui->firstGadget, nullptr);
    EXPECT_EQ(rgbAt(43, 33), 0xFF0000u);  // child drawn
    EXPECT_EQ(rgbAt(22 + 40, 4 + 30), 0x0000FFu);  // grandchild drawn

    std::vector<uint32_t> before = screenPixels();
    destroyGui(gui);
    gui = nullptr;
    // The sanitizer build checks that nothing leaked or was freed twice
    // (the lent buffer belongs to the child only).
    EXPECT_EQ(screenPixels(), before);
}

// A constructor that gives up discards its record: the Gui's list and the
// screen stay as they were. That every part is freed (and nothing twice)
// only the sanitizer build can see.
TEST_F(GuiRecords, DiscardGadgetFreesAnUnlistedGadget) {
    Gadget* listed = createSwatch(gui, 0, 0, 4, 4, 0xFF123456u);
    ASSERT_NE(listed, nullptr);
    showGadget(listed);
    Gadget* g = newGadget(gui);
    g->x = 2;
    g->width = g->height = 4;
    g->text = newBuffer("x");
    g->privateGui = createGui();
    createSwatch(g->privateGui, 0, 0, 2, 2, 0);
    saveBackground(g);
    saveBackground(g);  // a second save replaces the first
    drawFilledRectangle(screen(), 2, 0, 5, 3, 0xFFABCDEFu);  // where g would restore what it saved
    const std::vector<uint32_t> before = screenPixels();
    discardGadget(g);
    EXPECT_EQ(gui->firstGadget, listed);
    EXPECT_EQ(listed->next, nullptr);
    EXPECT_EQ(screenPixels(), before);
}

}  // namespace
