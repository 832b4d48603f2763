// The "Open Font" dialog as the maker uses it: Cancel leaves the window as it
// was, and a path typed into "File:" opens the file it names.
#include <filesystem>
#include <string>
#include <vector>

#include "gadgets/gadget_state.h"
#include "gadgets/text_field.h"
#include "tests/e2e/maker_script.h"

using namespace maker_script;

namespace {

constexpr uint32_t kWindow = 0xC8C8C8, kBlack = 0x000000;

TEST(MakerOpen, CancelKeepsEverythingAndTypedPathsOpenTheirFile) {
    const std::string fontsDir = "/usr/share/fonts/truetype";  // the parent of kDejaVuDir
    const struct {
        const char* what;
        std::string directory, typed;  // typed empty: Cancel
        std::string fileName, style;   // what is open afterwards
    } cases[] = {
        {"cancel", kDejaVuDir, "", kDejaVuFile, "Book"},
        {"full path", "/", kDejaVuDir + "/DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf", "Bold"},
        {"relative path", fontsDir, "dejavu/DejaVuSans-Oblique.ttf", "DejaVuSans-Oblique.ttf", "Oblique"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> before;
        FT_Face face = nullptr;
        ScriptBackend b;
        b.gap(2);
        openFont(b);
        clickAt(b, OriginalOption);  // greys the space field: options in a state of their own
        clickAt(b, Render);
        setField(b, FontHeight, "45");  // typed, not yet rendered
        b.click(30, 70);  // its label: the field gives up the focus and its cursor
        b.wait(10).call([&] {
            before = snapshotScreen();
            face = win().face;
        });
        clickAt(b, OpenFont);
        if (c.typed.empty()) {
            clickAt(b, dialogCancel(OpenDialogY));
        } else {
            setField(b, dialogPath(OpenDialogY), c.directory, 300);
            b.type("\r");
            setField(b, dialogFile(OpenDialogY), c.typed, 80);
            b.type("\r");
        }
        b.wait(20).call([&] {
            MakerWindow& w = win();
            EXPECT_FALSE(textShows(108, 128, "Font not opened", kBlack, kWindow));
            EXPECT_EQ(textFieldGetText(w.fileNameField), c.fileName);
            ASSERT_NE(w.face, nullptr);
            EXPECT_STREQ(w.face->style_name, c.style.c_str());
            EXPECT_EQ(textFieldGetText(w.fontHeightField), "45");
            for (Gadget* g = w.fontHeightLabel; g != w.infoField; g = g->next)
                EXPECT_EQ(g->state, g == w.spaceField ? Disabled : Active) << g->caption;
            if (c.typed.empty()) {
                EXPECT_EQ(w.face, face);
                EXPECT_EQ(snapshotScreen(), before) << "the window as it was";
            }
        });
        // The next dialog starts where the last font came from.
        clickAt(b, OpenFont);
        b.wait(20).call([&] { EXPECT_TRUE(textShows(155, 28, kDejaVuDir, kBlack, kAnyColour)); });
        clickAt(b, dialogCancel(OpenDialogY));
        b.wait(20).call([] { EXPECT_FALSE(textShows(105, 3, "Open Font...", kBlack, kAnyColour)); });
        runToEnd(b);
    }
}


// A double click on a font opens it once the button is up, and nothing
// under the pointer in the window behind the dialog gets that click: row 2
// of the list lies over the "Freetype Original Style" option.
class MakerOpenByDoubleClick : public MakerFolderTest {};

TEST_F(MakerOpenByDoubleClick, OpensTheFontAndLeavesTheWindowAlone) {
    for (const char* name : {"a.ttf", "b.ttf", "c.ttf"})
        std::filesystem::copy_file(kDejaVuDir + "/DejaVuSans-Bold.ttf", dir + "/" + name);
    ScriptBackend b;
    b.gap(2);
    clickAt(b, OpenFont);
    setField(b, dialogPath(OpenDialogY), dir, 300);
    b.type("\r");
    const int32_t row2 = OpenDialogY + 57 + 16 * 2 + 4;
    b.wait(600).click(OriginalOption.x, row2).click(OriginalOption.x, row2).wait(20).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(textFieldGetText(w.fileNameField), "c.ttf");
        ASSERT_NE(w.face, nullptr);
        EXPECT_STREQ(w.face->style_name, "Bold");
        EXPECT_EQ(w.styleOptimizedOption->value, 1);
        EXPECT_EQ(w.styleOriginalOption->value, 0);
        EXPECT_EQ(w.spaceField->state, Active);
    });
    runToEnd(b);
}

}  // namespace
