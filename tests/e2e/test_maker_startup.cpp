// The maker's first screen, its fatal FreeType path and how it ends: the
// frames, the greyed defaults, the one usable button, and the close button
// honoured by the main window only.
#include <string>
#include <tuple>
#include <utility>

#include "gadgets/gadget_state.h"
#include "gadgets/option_button.h"
#include "gadgets/text_field.h"
#include "tests/e2e/maker_script.h"

using namespace maker_script;

namespace {

constexpr uint32_t kWindow = 0xC8C8C8, kBlack = 0x000000;
constexpr uint32_t kEtchDark = 0x484848, kEtchLight = 0xFFFFFF;  // window -/+ contrast 128
// The veil over a Disabled gadget keeps a quarter of what was drawn:
// c + floor((200 - c) * 192 / 256) per channel over the window colour.
constexpr uint32_t kGreyText = 0x969696;      // black text
constexpr uint32_t kGreyField = 0xD3D3D3;     // field inside 0xF4F4F4
constexpr uint32_t kFace = 0xCFCFFF, kGreyFace = 0xC9C9D5;  // flat button face

TEST(MakerStartup, FirstScreenShowsFramesDefaultsAndOnlyOpenFontUsable) {
    ScriptBackend b;
    b.wait(20).call([] {
        MakerWindow& w = win();
        // Both frames: dark etch then light, and their titles set into the top edge.
        for (auto [x, y, c] : {std::tuple{10, 100, kEtchDark}, {11, 100, kEtchLight},
                               {588, 100, kEtchDark}, {589, 100, kEtchLight},
                               {300, 223, kEtchDark}, {300, 224, kEtchLight},
                               {10, 400, kEtchDark}, {11, 400, kEtchLight},
                               {300, 473, kEtchDark}, {300, 474, kEtchLight}})
            EXPECT_EQ(rgb(x, y), c) << x << ", " << y;
        EXPECT_TRUE(textShows(18, 2, "Font & Freetype Library Render Options", kBlack, kWindow));
        EXPECT_TRUE(textShows(18, 302, "rendered Bitmap Font in Memory", kBlack, kWindow));

        // Only "Open Font" is usable; everything else is greyed.
        EXPECT_EQ(w.openFontButton->state, Active);
        Gadget* all = w.gui->firstGadget;
        int32_t count = 0;
        for (Gadget* g = all; g; g = g->next, ++count)
            if (g != w.openFontButton) {
                EXPECT_EQ(g->state, Disabled) << "gadget " << count + 1;
            }
        EXPECT_EQ(count, 25);
        EXPECT_EQ(rgb(473, 40), kFace);      // flat part of the "Open Font" face
        EXPECT_EQ(rgb(155, 280), kGreyFace);  // "Render"
        EXPECT_EQ(rgb(155, 530), kGreyFace);  // "Save Bitmap Font"
        EXPECT_EQ(rgb(475, 530), kGreyFace);  // "Export...", drawn as Save is
        // Captions centred: a half pixel goes right and down.
        EXPECT_TRUE(textShows(150 + (300 - 16 * 8) / 2, 490 + 17, "Save Bitmap Font", kGreyText, kAnyColour));
        EXPECT_TRUE(textShows(470 + (110 - 9 * 8) / 2, 490 + 17, "Export...", kGreyText, kAnyColour));
        // Between the two buttons and right of "Export..." the window shows.
        for (auto [x, y] : {std::pair{460, 515}, {585, 515}, {520, 485}, {520, 545}})
            EXPECT_EQ(rgb(x, y), kWindow) << x << ", " << y;

        // The defaults, in their greyed fields.
        const std::pair<Gadget*, const char*> fields[] = {
            {w.fileNameField, ""},   {w.fontHeightField, "30"}, {w.resolutionField, "96"},
            {w.rangeFromField, "32"}, {w.rangeToField, "127"},  {w.spaceField, "1"},
            {w.penField, "0"},       {w.backgroundField, "FFFFFF"}, {w.infoField, ""}};
        for (auto [g, text] : fields) {
            EXPECT_EQ(textFieldGetText(g), text);
            EXPECT_TRUE(textShows(g->x + 3, g->y + 3, text, kGreyText, kGreyField));
        }
        EXPECT_EQ(rgb(24, 330), kGreyField);  // empty info field
        EXPECT_TRUE(textShows(20, 65, "Font Height (pt):", kGreyText, kWindow));
        EXPECT_TRUE(textShows(300, 155, "       Pen (hex):", kGreyText, kWindow));
        EXPECT_EQ(gadgetValue(w.styleOptimizedOption), 1);
        EXPECT_EQ(gadgetValue(w.styleOriginalOption), 0);
        EXPECT_EQ(gadgetValue(w.styleCondensedOption), 0);

        // The record behind it.
        EXPECT_EQ(w.font->sheet, nullptr);
        EXPECT_EQ(w.font->firstChar, 32);
        EXPECT_EQ(w.font->lastChar, 127);
        EXPECT_EQ(w.font->backgroundColour, 0xFFFFFFu);
        EXPECT_EQ(w.previewX, 20);
        EXPECT_EQ(w.previewY, 350);
        ASSERT_NE(w.previewImage, nullptr);
        EXPECT_EQ(w.previewImage->width, 545);
        EXPECT_EQ(w.previewImage->height, 100);
    });
    EXPECT_EQ(runMaker(b), 0);  // the script runs dry: the close button
    EXPECT_TRUE(b.scriptDone());
}

TEST(MakerStartup, GadgetsSitWhereTheLayoutPutsThem) {
    ScriptBackend b;
    b.wait(20).call([] {
        MakerWindow& w = win();
        struct Box { Gadget* g; int32_t x, y, width, height; };
        const Box boxes[] = {
            {w.openFontButton, 470, 20, 110, 25}, {w.fileNameField, 20, 20, 438, 22},
            {w.fontHeightLabel, 20, 65, 136, 16}, {w.fontHeightField, 170, 60, 38, 22},
            {w.rangeToLabel, 20, 175, 136, 16},   {w.styleOptimizedOption, 240, 65, 188, 16},
            {w.styleCondensedOption, 240, 105, 92, 16}, {w.spaceField, 540, 60, 38, 22},
            {w.penField, 450, 150, 62, 22},       {w.renderButton, 150, 240, 300, 50},
            {w.infoField, 20, 320, 558, 22},      {w.previewHScrollBar, 20, 450, 545, 15},
            {w.previewVScrollBar, 565, 350, 15, 100}, {w.saveButton, 150, 490, 300, 50},
            {w.exportButton, 470, 490, 110, 50}};
        for (const Box& e : boxes) {
            EXPECT_EQ(e.g->x, e.x) << e.g->caption;
            EXPECT_EQ(e.g->y, e.y) << e.g->caption;
            EXPECT_EQ(e.g->width, e.width) << e.g->caption << " at " << e.x << ", " << e.y;
            EXPECT_EQ(e.g->height, e.height) << e.g->caption << " at " << e.x << ", " << e.y;
        }
        EXPECT_EQ(optionGroupLeader(w.styleCondensedOption), w.styleOptimizedOption);
    });
    EXPECT_EQ(runMaker(b), 0);
}

FT_Error failingStart(FT_Library*) { return 1; }

TEST(MakerStartup, FreeTypeFailingShowsItsBoxAndEndsWithStatusOne) {
    ScriptBackend b;
    bool seen = false;
    b.wait(20).call([&] {
        seen = true;
        EXPECT_EQ(win().gui, nullptr);  // no gadget is made
        // The box at (10, 10): its message line on the inner panel.
        EXPECT_TRUE(textShows(18, 38, "FT_Init_FreeType() failed", kBlack, kWindow));
    });
    b.closeRequest().wait(20);  // ignored by the box
    b.click(290, 84);           // "OK" of the 340 x 94 box
    EXPECT_EQ(runMaker(b, failingStart), 1);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(b.scriptDone());
}

TEST(MakerStartup, CloseButtonIsIgnoredInsideDialogAndBoxAndEndsTheMainWindow) {
    ScriptBackend b;
    b.setCloseWhenDry(false);
    clickAt(b, OpenFont);
    b.wait(20).closeRequest().wait(20);
    chooseFile(b, OpenDialogY, BFM_SOURCE_DIR, "README.md");  // no font: FreeType refuses it
    b.wait(20).call([] {
        EXPECT_EQ(win().gui->quitRequested, 0);
        EXPECT_TRUE(textShows(108, 128, "Font not opened: README.md: not a font", kBlack, kWindow));  // the box is up
    });
    b.closeRequest().wait(20);
    clickAt(b, ErrorOk);
    b.wait(20).call([] { EXPECT_EQ(win().gui->quitRequested, 0); });
    openFont(b);  // the window still works
    b.wait(20).call([] { EXPECT_EQ(textFieldGetText(win().fileNameField), kDejaVuFile); });
    b.closeRequest();
    EXPECT_EQ(runMaker(b), 0);
    EXPECT_TRUE(b.scriptDone());
}

}  // namespace
