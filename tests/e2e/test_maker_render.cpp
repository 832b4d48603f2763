// Opening DejaVuSans through the dialog and rendering it: the preview against
// a rendering made apart from the window, the info line, what the fields
// make of odd input, the space field's style rule, scrolling, and renders
// that give no sheet.
#include <string>
#include <vector>

#include "gadgets/gadget_state.h"
#include "gadgets/scroll_bar.h"
#include "gadgets/text_field.h"
#include "tests/e2e/maker_script.h"

using namespace maker_script;

namespace {

std::string sizeOf(const BitmapFont& f) {
    return std::to_string(f.sheetWidth) + "x" + std::to_string(f.sheetHeight) + "px";
}

// Right of the thumb in the horizontal trough, below it in the vertical one.
constexpr Point HTroughEnd{545, 457}, VDownArrow{572, 442}, VTroughEnd{572, 425};

TEST(MakerRender, DefaultsShowTheSheetAndTheInfoLine) {
    Reference ref{RenderSettings{}};
    ScriptBackend b;
    openFont(b);
    b.wait(20).call([] {
        MakerWindow& w = win();
        EXPECT_EQ(textFieldGetText(w.fileNameField), "DejaVuSans.ttf");
        EXPECT_EQ(w.fileNameField->state, Disabled);
        for (Gadget* g = w.fontHeightLabel; g != w.infoField; g = g->next)
            EXPECT_EQ(g->state, Active) << g->caption;
        EXPECT_EQ(w.saveButton->state, Disabled);  // nothing rendered yet
    });
    clickAt(b, Render);
    b.wait(20).call([&] {
        MakerWindow& w = win();
        ASSERT_NE(w.font->sheet, nullptr);
        EXPECT_TRUE(previewShows(ref.font, 0, 0));
        EXPECT_EQ(textFieldGetText(w.infoField), "DejaVuSans/" + sizeOf(ref.font) + "/32-127");
        EXPECT_EQ(w.infoLine, textFieldGetText(w.infoField));
        EXPECT_EQ(w.previewHScrollBar->state, Active);
        EXPECT_EQ(w.previewVScrollBar->state, Active);
        EXPECT_EQ(w.saveButton->state, Active);
        EXPECT_EQ(w.viewWidth, 545);
        EXPECT_EQ(w.viewHeight, ref.font.sheetHeight < 100 ? ref.font.sheetHeight : 100);
    });
    runToEnd(b);
}

TEST(MakerRender, FieldsAreReadAsNumbersAndClampedValuesWrittenBack) {
    RenderSettings s;
    s.firstChar = 10;
    s.lastChar = 255;
    s.penColour = 0xFFFFFFFFu;
    s.backgroundColour = 0;
    Reference ref{s};
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    setField(b, FontHeight, "3E1");  // 30 pt
    setField(b, Resolution, "9.6D1");  // 96 dpi
    setField(b, RangeFrom, "300");
    setField(b, RangeTo, "10");
    setField(b, Pen, "FFFFFFFF");
    setField(b, Background, "");
    setField(b, Space, "-+1x");  // digits only: "1"
    clickAt(b, Render);
    b.wait(20).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(w.font->penColour, 0xFFFFFFFFu);
        EXPECT_EQ(w.font->backgroundColour, 0u);
        EXPECT_EQ(w.settings.pointSize, 30);
        EXPECT_EQ(w.settings.dpi, 96);
        EXPECT_EQ(textFieldGetText(w.rangeFromField), "10");
        EXPECT_EQ(textFieldGetText(w.rangeToField), "255");
        EXPECT_EQ(textFieldGetText(w.spaceField), "1");
        EXPECT_EQ(textFieldGetText(w.fontHeightField), "3E1");  // kept as typed
        EXPECT_EQ(textFieldGetText(w.penField), "FFFFFFFF");
        EXPECT_EQ(textFieldGetText(w.backgroundField), "");
        EXPECT_EQ(textFieldGetText(w.infoField), "DejaVuSans/" + sizeOf(ref.font) + "/10-255");
        EXPECT_TRUE(previewShows(ref.font, 0, 0));
    });
    runToEnd(b);
}

TEST(MakerRender, SpaceFieldIsUsableOnlyWithTheFirstStyle) {
    RenderSettings s;
    s.style = FreetypeOriginal;
    s.firstChar = 65;
    s.lastChar = 90;
    Reference ref{s};
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    auto spaceIs = [&](GadgetState st) { b.wait(10).call([st] { EXPECT_EQ(win().spaceField->state, st); }); };
    spaceIs(Active);
    clickAt(b, OriginalOption);
    spaceIs(Disabled);
    clickAt(b, Space);
    b.type("7");  // a greyed field takes no keys
    clickAt(b, CondensedOption);
    spaceIs(Disabled);
    clickAt(b, OptimizedOption);
    spaceIs(Active);
    clickAt(b, OriginalOption);
    openFont(b);  // opening again keeps the choice and greys the field again
    spaceIs(Disabled);
    setField(b, RangeFrom, "65");
    setField(b, RangeTo, "90");
    clickAt(b, Render);
    b.wait(20).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(textFieldGetText(w.spaceField), "1");
        EXPECT_EQ(gadgetValue(w.styleOriginalOption), 1);
        EXPECT_EQ(gadgetValue(w.styleOptimizedOption), 0);
        EXPECT_EQ(w.font->style, FreetypeOriginal);
        EXPECT_TRUE(previewShows(ref.font, 0, 0));
    });
    runToEnd(b);
}

TEST(MakerRender, WideSheetScrollsToItsLastColumnsAndShortSheetStays) {
    Reference ref{RenderSettings{}};
    ASSERT_GE(ref.font.sheetWidth, 1000);
    ASSERT_LT(ref.font.sheetHeight, 100);
    const int32_t last = ref.font.sheetWidth - 545;
    ScriptBackend b;
    openFont(b);
    clickAt(b, Render);
    b.click(HTroughEnd.x, HTroughEnd.y);  // one page on
    b.wait(20).call([&] {
        EXPECT_EQ(win().viewX, 545);
        EXPECT_TRUE(previewShows(ref.font, 545, 0));
    });
    for (int i = 0; i < 4; ++i) b.click(HTroughEnd.x, HTroughEnd.y);
    b.click(VDownArrow.x, VDownArrow.y);  // the sheet fits in height: stays at 0
    b.click(VTroughEnd.x, VTroughEnd.y);
    b.wait(20).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(scrollBarGetValue(w.previewHScrollBar), last);
        EXPECT_EQ(w.viewX, last);
        EXPECT_EQ(scrollBarGetValue(w.previewVScrollBar), 0);
        EXPECT_EQ(w.viewY, 0);
        EXPECT_TRUE(previewShows(ref.font, last, 0));  // the last 545 columns
    });
    b.click(30, 457);  // the left arrow steps back by 8
    b.wait(20).call([&] {
        EXPECT_EQ(win().viewX, last - 8);
        EXPECT_TRUE(previewShows(ref.font, last - 8, 0));
    });
    runToEnd(b);
}

TEST(MakerRender, NarrowAndLowSheetsLeaveTheRestInTheBackground) {
    RenderSettings s;
    s.pointSize = 29;  // DejaVuSans at 29 pt, 96 dpi: 40 rows over 32..127
    s.backgroundColour = 0x123456;
    Reference low{s};
    ASSERT_EQ(low.font.sheetHeight, 40);
    RenderSettings n;
    n.firstChar = 65;
    n.lastChar = 66;
    Reference narrow{n};
    ASSERT_LT(narrow.font.sheetWidth, 545);

    ScriptBackend b;
    b.gap(2);
    openFont(b);
    setField(b, FontHeight, "29");
    setField(b, Background, "123456");
    clickAt(b, Render);
    b.click(VTroughEnd.x, VTroughEnd.y);
    b.wait(20).call([&] {
        EXPECT_EQ(win().viewY, 0);
        EXPECT_EQ(win().viewHeight, 40);
        EXPECT_TRUE(previewShows(low.font, 0, 0));  // rows 40..99 in 0x123456
        EXPECT_EQ(px(300, 350 + 40), 0x123456u);
        EXPECT_EQ(px(300, 350 + 99), 0x123456u);
    });
    setField(b, FontHeight, "30");
    setField(b, Background, "FFFFFF");
    setField(b, RangeFrom, "65");
    setField(b, RangeTo, "66");
    clickAt(b, Render);
    b.click(HTroughEnd.x, HTroughEnd.y);
    b.move(100, 457).press().move(400, 457).release();  // drag the thumb
    b.wait(20).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(w.viewWidth, narrow.font.sheetWidth);
        EXPECT_EQ(w.viewX, 0);
        EXPECT_EQ(scrollBarGetValue(w.previewHScrollBar), 0);
        EXPECT_TRUE(previewShows(narrow.font, 0, 0));  // whole, columns past it white
    });
    runToEnd(b);
}

// Renders that give no sheet, whether FreeType refuses the size or the
// rasteriser finds nothing to put on a sheet: the line says why, the result
// area goes back to its look before the first render (preview in the window
// background, greyed scrollbars, Save and Export) and neither button does anything, until a
// render gives a sheet again.
TEST(MakerRender, RenderWithoutSheetSaysWhyAndGreysTheResult) {
    const struct { const char* height; const char* dpi; const char* from; const char* to; std::string middle, range; } cases[] = {
        {"30", "-96", "32", "127", "size refused by FreeType", "32-127"},
        {"30", "1e30", "32", "127", "size refused by FreeType", "32-127"},
        {"99999999999", "96", "32", "127", "size refused by FreeType", "32-127"},
        {"30", "-96", "300", "-5", "size refused by FreeType", "0-255"},  // clamped all the same
        {"30", "96", "32", "32", "no glyphs", "32-32"},  // the space alone has no ink
        {"1000", "110", "0", "255", "", "0-255"},        // far past the sheet limit
    };
    Reference ref{RenderSettings{}};
    // Below the info field: preview, scrollbars, Save and the frame around them.
    constexpr int32_t top = 345;
    auto resultArea = [] {
        std::vector<uint32_t> out;
        for (int32_t y = top; y < kMakerHeight; ++y)
            for (int32_t x = 0; x < kMakerWidth; ++x) out.push_back(px(x, y));
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.height) + " pt, " + c.dpi + " dpi, " + c.from + "-" + c.to);
        std::vector<uint32_t> before, whole;
        ScriptBackend b;
        b.gap(2);
        b.wait(10).call([&] { before = resultArea(); });
        openFont(b);
        clickAt(b, Render);  // a sheet first, so that something must be cleared
        setField(b, FontHeight, c.height);
        setField(b, Resolution, c.dpi);
        setField(b, RangeFrom, c.from);
        setField(b, RangeTo, c.to);
        setField(b, Background, "ABCDEF");
        clickAt(b, Render);
        b.click(HTroughEnd.x, HTroughEnd.y);
        b.wait(20).call([&] {
            MakerWindow& w = win();
            const BitmapFont& f = *w.font;
            EXPECT_EQ(f.sheet, nullptr);
            std::string middle = c.middle;
            if (middle.empty()) {
                ASSERT_GT(int64_t(f.sheetWidth) * f.sheetHeight, kMaxSheetPixels);
                middle = "sheet too large: " + sizeOf(f);
            }
            EXPECT_EQ(textFieldGetText(w.infoField), "DejaVuSans/" + middle + "/" + c.range);
            EXPECT_EQ(resultArea(), before) << "result area as before the first render";
            for (Gadget* g = w.previewHScrollBar; g != nullptr; g = g->next)
                EXPECT_EQ(g->state, Disabled) << g->caption;
            EXPECT_EQ(w.viewX, 0);
            EXPECT_EQ(w.previewImage, nullptr);
            whole = snapshotScreen();
        });
        clickAt(b, Save);  // not offered: no dialog, nothing changes
        clickAt(b, Export);
        b.wait(20).call([&] { EXPECT_EQ(snapshotScreen(), whole); });
        setField(b, FontHeight, "30");
        setField(b, Resolution, "96");
        setField(b, RangeFrom, "32");
        setField(b, RangeTo, "127");
        setField(b, Background, "FFFFFF");
        clickAt(b, Render);
        b.wait(20).call([&] {
            MakerWindow& w = win();
            EXPECT_EQ(w.saveButton->state, Active);
            EXPECT_EQ(w.previewHScrollBar->state, Active);
            EXPECT_TRUE(previewShows(ref.font, 0, 0));
        });
        runToEnd(b);
    }
}

// The preview and its scrollbars agree after every render, and each arrow
// click moves the view by 8 pixels.
TEST(MakerRender, PreviewFollowsItsScrollbarsAcrossRendersInStepsOfEight) {
    RenderSettings s;
    s.pointSize = 100;
    Reference ref{s};
    ASSERT_GE(ref.font.sheetWidth, 1200);
    ASSERT_GE(ref.font.sheetHeight, 130);
    const int32_t lastY = ref.font.sheetHeight - 100;
    constexpr Point HRight{556, 457}, HLeft{28, 457}, VUp{572, 357};
    const struct { const char* what; Point click; bool render; int32_t viewX, viewY; } steps[] = {
        {"first render", {}, true, 0, 0},
        {"trough", HTroughEnd, false, 545, 0},
        {"render again", {}, true, 0, 0},
        {"trough after the second render", HTroughEnd, false, 545, 0},
        {"right arrow", HRight, false, 553, 0},
        {"left arrow", HLeft, false, 545, 0},
        {"left arrow", HLeft, false, 537, 0},
        {"down arrow", VDownArrow, false, 537, 8},
        {"down trough", VTroughEnd, false, 537, lastY},
        {"down arrow at the end", VDownArrow, false, 537, lastY},
        {"up arrow", VUp, false, 537, lastY - 8},
        {"render a third time", {}, true, 0, 0},
        {"down arrow after it", VDownArrow, false, 0, 8},
    };
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    setField(b, FontHeight, "100");
    for (const auto& st : steps) {
        if (st.render) clickAt(b, Render);
        else clickAt(b, st.click);
        b.wait(20).call([&] {
            SCOPED_TRACE(st.what);
            EXPECT_TRUE(viewIsAt(ref.font, st.viewX, st.viewY));
        });
    }
    runToEnd(b);
}

}  // namespace
