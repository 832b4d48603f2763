// The maker driven as users do beyond clicks: the mouse wheel over the
// preview, names with characters beyond ASCII opened and saved, colour
// fields capped at eight digits and fields read from their first character.
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "gadgets/scroll_bar.h"
#include "gadgets/text_field.h"
#include "platform/files.h"
#include "tests/e2e/maker_script.h"

using namespace maker_script;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlack = 0x000000, kFieldBackground = 0xF4F4F4;

class MakerInput : public MakerFolderTest {};

// 32 pixels a notch, down and up; across with Shift; as far as the
// scrollbars go; nothing outside the preview and its scrollbars.
TEST_F(MakerInput, TheWheelScrollsThePreview32PixelsANotch) {
    RenderSettings s;
    s.pointSize = 200;
    Reference ref{s};
    const int32_t lastX = ref.font.sheetWidth - kPreviewWidth;
    const int32_t lastY = ref.font.sheetHeight - kPreviewHeight;
    ASSERT_GT(lastY, 96);
    ScriptBackend b;
    openFont(b);
    setField(b, FontHeight, "200");
    clickAt(b, Render);
    struct Step {
        int32_t x, y, notches;
        bool shift;
        int32_t viewX, viewY;
    };
    const Step steps[] = {
        {300, 400, 1, false, 0, 32},    {300, 400, 2, false, 0, 96},
        {572, 400, -1, false, 0, 64},   // over the vertical scrollbar
        {300, 457, 1, true, 32, 64},    // over the horizontal one, with Shift
        {300, 400, 3, true, 128, 64},   {300, 400, -1, true, 96, 64},
        {300, 300, 5, false, 96, 64},   // over the info line: nothing
        {300, 400, 1000, false, 96, lastY}, {300, 400, 100000, true, lastX, lastY},
        {300, 400, -100000, false, lastX, 0},
    };
    for (const Step& st : steps) {
        b.move(st.x, st.y).wheel(st.notches, st.shift).wait(20).call([&, st] {
            SCOPED_TRACE(std::to_string(st.notches) + (st.shift ? " with Shift" : ""));
            EXPECT_TRUE(viewIsAt(ref.font, st.viewX, st.viewY));
        });
    }
    runToEnd(b);
}

// After a wheel notch, a press on the trough before the thumb is seen even
// though it brings the bar back to where it was before the wheel: the view
// goes with the thumb. The first pixel of either track lies before its thumb.
TEST_F(MakerInput, TroughPressAfterTheWheelMovesThePreview) {
    RenderSettings s;
    s.pointSize = 200;
    Reference ref{s};
    ScriptBackend b;
    openFont(b);
    setField(b, FontHeight, "200");
    clickAt(b, Render);
    b.move(300, 400).wheel(1, true).wheel(1, false);  // viewX 32, viewY 32
    b.click(37, 457).click(572, 367).wait(20).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(w.viewX, 0);
        EXPECT_EQ(w.viewY, 0);
        EXPECT_EQ(scrollBarGetValue(w.previewHScrollBar), 0);
        EXPECT_EQ(scrollBarGetValue(w.previewVScrollBar), 0);
        EXPECT_TRUE(previewShows(ref.font, 0, 0));
    });
    runToEnd(b);
}

// A font file named in UTF-8 shows its name as text; the save dialog offers
// that name and saves under its exact bytes; a name typed with characters
// beyond ASCII is saved as UTF-8, the one code page 437 lacks left out.
TEST_F(MakerInput, NamesBeyondAsciiOpenAndSaveAsUtf8) {
    const std::string fontName = "Schrift-\xC3\xA4\xC3\xB6\xC3\xBC";  // a, o, u diaeresis
    fs::copy_file(kDejaVuDir + "/" + kDejaVuFile, dir + "/" + fontName + ".ttf");
    Reference ref{RenderSettings{}, dir + "/" + fontName + ".ttf"};
    ScriptBackend b;
    b.gap(2);
    openFont(b, dir, "Schrift-\x84\x94\x81.ttf");  // typed as code page 437 keys
    clickAt(b, Render);
    b.wait(10).call([&] {
        EXPECT_TRUE(textShows(23, 23, "Schrift-\x84\x94\x81.ttf", 0x969696, kAnyColour));
        EXPECT_EQ(win().infoLine.substr(0, 12), "Schrift-\x84\x94\x81/");
    });
    // The offered name, confirmed as it is, in dir.
    clickAt(b, Save);
    setField(b, dialogPath(SaveDialogY), dir, 300);
    b.type("\r");
    b.wait(10).call([&] {
        EXPECT_TRUE(textShows(165, SaveDialogY + 245, "Schrift-\x84\x94\x81.bmp", kBlack, kFieldBackground));
    });
    clickAt(b, {450, SaveDialogY + 253});
    // A typed name, as the keyboard sends it; the euro sign, which code page
    // 437 lacks, shows as "?" and is saved as typed.
    const std::string typedName = "Neu-\xC3\x9F\xE2\x82\xAC";  // sharp s, euro
    clickAt(b, Save);
    setField(b, dialogFile(SaveDialogY), "", 80);
    b.typeText(typedName + ".bmp");
    b.wait(10).call([&] {
        EXPECT_TRUE(textShows(165, SaveDialogY + 245, "Neu-\xE1?.bmp", kBlack, kAnyColour));
    });
    b.type("\r");
    runToEnd(b);
    EXPECT_EQ(entries(), (std::set<std::string>{fontName + ".ttf", fontName, typedName}));
    EXPECT_EQ(entries("/" + fontName), (std::set<std::string>{fontName + ".bmp", fontName + ".descriptor"}));
    EXPECT_EQ(entries("/" + typedName), (std::set<std::string>{typedName + ".bmp", typedName + ".descriptor"}));
}

// Typing stops at eight hexadecimal digits; every field left alone shows
// its text from the first character.
TEST_F(MakerInput, ColourFieldsTakeEightDigitsAndFieldsShowTheirStart) {
    ScriptBackend b;
    openFont(b);
    setField(b, Pen, "123456789AB");
    setField(b, FontHeight, "1000");
    setField(b, Resolution, "12.5");
    clickAt(b, {300, 20});  // nowhere: the last field keeps the focus...
    setField(b, Background, "ABCDEF01");
    b.wait(10).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(textFieldGetText(w.penField), "12345678");
        EXPECT_TRUE(textShows(453, 153, "1234567", kBlack, kFieldBackground));
        EXPECT_TRUE(textShows(173, 63, "1000", kBlack, kFieldBackground));
        EXPECT_TRUE(textShows(173, 93, "12.5", kBlack, kFieldBackground));
    });
    runToEnd(b);
}

}  // namespace
