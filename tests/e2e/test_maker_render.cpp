// Opening DejaVuSans through the dialog and rendering it: the preview against
// a rendering made apart from the window, the info line, what the fields
// make of odd input, the space field's style rule, scrolling, and renders
// that give no sheet.
#include <string>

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
    b.click(30, 457);  // the left arrow steps back by one
    b.wait(20).call([&] {
        EXPECT_EQ(win().viewX, last - 1);
        EXPECT_TRUE(previewShows(ref.font, last - 1, 0));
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

// Renders the rasteriser answers with no sheet: the line says why, the
// preview shows only the background and nothing is scrollable.
TEST(MakerRender, RenderWithoutSheetSaysWhyAndShowsBackground) {
    const struct { const char* height; const char* dpi; const char* from; const char* to; std::string middle; } cases[] = {
        {"30", "96", "32", "32", "no glyphs"},  // the space alone has no ink
        {"1000", "110", "0", "255", ""},        // far past the sheet limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        ScriptBackend b;
        b.gap(2);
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
            EXPECT_EQ(textFieldGetText(w.infoField),
                      "DejaVuSans/" + middle + "/" + c.from + "-" + c.to);
            BitmapFont empty;
            empty.backgroundColour = 0xABCDEF;
            EXPECT_TRUE(previewShows(empty, 0, 0));
            EXPECT_EQ(w.viewX, 0);
            EXPECT_EQ(w.previewImage, nullptr);
        });
        runToEnd(b);
    }
}

}  // namespace
