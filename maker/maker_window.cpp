// bitmapfont-maker start-up and shut-down: the window, the theme, FreeType,
// the one font, the preview image and the 25 gadgets in their first states.
#include "maker/maker_window.h"

#include <new>

#include "gadgets/button.h"
#include "gadgets/gadget_state.h"
#include "gadgets/label.h"
#include "gadgets/message_box.h"
#include "gadgets/option_button.h"
#include "gadgets/primitives.h"
#include "gadgets/scroll_bar.h"
#include "gadgets/text_field.h"
#include "gadgets/theme.h"
#include "maker/maker_settings.h"
#include "maker/settings_file.h"
#include "maker/number_reading.h"
#include "platform/screen.h"

namespace {

// Set by runMaker for the length of one run. It points to a local variable there, so it must be
// cleared before that function returns.
MakerWindow* activeWindow = nullptr;

// Fills the gadget pointers of w from the texts in t. It needs w.gui, and it does not test what it
// gets back; allControlsMade does that for the whole set afterwards.
void createControls(MakerWindow& w, const WindowFieldTexts& t) {
    Gui* g = w.gui;
    // Each gadget saves the screen under it when created, so a frame goes on
    // the screen before the gadgets inside it.
    drawGroupFrame(10, 10, 580, 215, "Font & Freetype Library Render Options");
    w.openFontButton = createButton(g, 470, 20, 110, 25, "Open Font");
    w.fileNameField = createTextField(g, 20, 20, 54, "", FilterAnyText, 1, 0);
    w.fontHeightLabel = createLabel(g, 20, 65, "Font Height (pt):", textColour);
    w.fontHeightField = createTextField(g, 170, 60, 4, t.height, FilterAnyText, 1, 0);
    w.resolutionLabel = createLabel(g, 20, 95, "Resolution (dpi):", textColour);
    w.resolutionField = createTextField(g, 170, 90, 4, t.dpi, FilterAnyText, 1, 0);
    w.rangeFromLabel = createLabel(g, 20, 145, "ASCII Range from:", textColour);
    w.rangeFromField = createTextField(g, 170, 140, 4, t.from, FilterAnyText, 1, 0);
    w.rangeToLabel = createLabel(g, 20, 175, "              to:", textColour);
    w.rangeToField = createTextField(g, 170, 170, 4, t.to, FilterAnyText, 1, 0);
    w.styleOptimizedOption = createOptionButton(g, 240, 65, t.style == 1, "DRAW STRING optimized", nullptr);
    // This button and the next are given styleOptimizedOption, which therefore has to be created
    // before them.
    w.styleOriginalOption =
        createOptionButton(g, 240, 85, t.style == 2, "Freetype Original Style", w.styleOptimizedOption);
    w.styleCondensedOption = createOptionButton(g, 240, 105, t.style == 3, "condensed", w.styleOptimizedOption);
    w.spaceLabel = createLabel(g, 450, 65, "--> Space:", textColour);
    w.spaceField = createTextField(g, 540, 60, 4, t.space, FilterDecimal, 0, 0);
    w.penLabel = createLabel(g, 300, 155, "       Pen (hex):", textColour);
    w.backgroundLabel = createLabel(g, 300, 185, "Background (hex):", textColour);
    w.penField = createTextField(g, 450, 150, 7, t.pen, FilterHex, 0, 0);
    w.backgroundField = createTextField(g, 450, 180, 7, t.background, FilterHex, 0, 0);
    // Eight hex digits are a full 32-bit colour and also the most that makerSettingAccepted lets
    // into the settings file.
    for (Gadget* colour : {w.penField, w.backgroundField}) textFieldSetMaxLength(colour, 8);
    w.renderButton = createButton(g, 150, 240, 300, 50, "Render");
    drawGroupFrame(10, 310, 580, 165, "rendered Bitmap Font in Memory");
    w.infoField = createTextField(g, 20, 320, 69, "", FilterAnyText, 1, 0);
    // Both bars start with zeros because no sheet exists yet; a render sets them to the sheet it
    // made.
    w.previewHScrollBar = createScrollBar(g, 20, 450, kPreviewWidth, 0, 0, 0, kPreviewWidth, 0);
    w.previewVScrollBar = createScrollBar(g, 565, 350, kPreviewHeight, 0, 0, 0, kPreviewHeight, 1);
    w.saveButton = createButton(g, 150, 490, 300, 50, "Save Bitmap Font");
    w.exportButton = createButton(g, 470, 490, 110, 50, "Export...");
}

// A gadget added to createControls needs an entry here too, or its failed creation would go
// unnoticed.
bool allControlsMade(const MakerWindow& w) {
    const Gadget* all[] = {w.openFontButton, w.fileNameField, w.fontHeightLabel, w.fontHeightField,
                           w.resolutionLabel, w.resolutionField, w.rangeFromLabel, w.rangeFromField,
                           w.rangeToLabel, w.rangeToField, w.styleOptimizedOption,
                           w.styleOriginalOption, w.styleCondensedOption, w.spaceLabel,
                           w.spaceField, w.penLabel, w.backgroundLabel, w.penField,
                           w.backgroundField, w.renderButton, w.infoField, w.previewHScrollBar,
                           w.previewVScrollBar, w.saveButton, w.exportButton};
    for (const Gadget* g : all)
        if (g == nullptr) return false;
    return true;
}

}  // namespace

MakerWindow* currentMakerWindow() { return activeWindow; }

// Each early return leaves w partly filled and releases nothing itself. The caller must run
// shutDownMaker after a failure as well as after a normal end.
int32_t startMaker(MakerWindow& w, FreeTypeStart startFreeType) {
    setTextGrid(kMakerColumns, kMakerRows);
    initTheme(1);

    if (startFreeType(&w.library) != 0) {
        // Cleared so that shutDownMaker does not pass a library that never started to
        // FT_Done_FreeType.
        w.library = nullptr;
        messageBox(10, 10, "FT_Init_FreeType() failed", "!!!", ButtonsOk);
        return 1;
    }

    // With nothrow, running out of memory gives null and exit status 1 instead of an exception
    // that would skip the shut-down.
    w.font = new (std::nothrow) BitmapFont;
    if (w.font == nullptr) return 1;
    initFont(*w.font);
    w.font->firstChar = 32;
    w.font->lastChar = 127;
    w.font->sheetWidth = 0;
    w.font->sheetHeight = 0;
    w.font->style = LibraryOptimized;
    w.font->penColour = 0x000000;
    w.font->backgroundColour = 0xFFFFFF;
    w.settings = RenderSettings{};  // 30 pt, 96 dpi, 32..127, style 1, space 1, black on white
    w.face = nullptr;

    w.previewImage = createImage(kPreviewWidth, kPreviewHeight);
    w.previewX = kPreviewX;
    w.previewY = kPreviewY;
    // An empty view, since there is no sheet to look at before the first render.
    w.viewX = w.viewY = w.viewWidth = w.viewHeight = 0;

    // These resets and the clearing of infoLine must come before loadMakerSettings, which puts the
    // remembered folders and the count of ignored lines into the same members.
    w.openResult = FileDialogResult{};
    w.saveResult = FileDialogResult{};
    w.exportResult = FileDialogResult{};
    w.infoLine.clear();
    // Without a settings file the fields start from the settings above.
    WindowFieldTexts fields = fieldTextsOf(w.settings);
    // loadMakerSettings reads the path from w, so it is set first. It is empty when there is no
    // configuration folder.
    w.settingsPath = makerSettingsPath();
    w.settingsWriter = std::make_shared<SettingsWriter>();
    loadMakerSettings(w, fields);

    w.gui = createGui();
    // The image made earlier is tested only here, together with the Gui; if just one of them
    // failed, shutDownMaker releases the other.
    if (w.gui == nullptr || w.previewImage == nullptr) return 1;
    createControls(w, fields);
    // A message about ignored settings lines was stored in infoLine before the field existed, so
    // it is shown now.
    textFieldSetText(w.infoField, w.infoLine);
    if (!allControlsMade(w)) return 1;
    // A sheet is thousands of pixels wide: an arrow step moves the view by a few.
    scrollBarSetStep(w.previewHScrollBar, kPreviewArrowStep);
    scrollBarSetStep(w.previewVScrollBar, kPreviewArrowStep);

    disableGadget(w.fileNameField);
    showGadget(w.openFontButton);
    disableGadgets(w.fontHeightLabel, w.exportButton);
    return 0;
}

// Also cleans up after a start-up that stopped halfway. Pointers are nulled once released, so the
// record holds none that dangle.
void shutDownMaker(MakerWindow& w) {
    destroyGui(w.gui);
    w.gui = nullptr;
    if (w.font != nullptr) {
        // destroyFont works on the contents of the record, so it comes before the record itself is
        // deleted.
        destroyFont(*w.font);
        delete w.font;
        w.font = nullptr;
    }
    destroyImage(w.previewImage);
    w.previewImage = nullptr;
    // A real run ends here anyway; releasing FreeType (faces included) keeps
    // repeated runs in one process, as the tests make them, from piling up.
    if (w.library != nullptr) FT_Done_FreeType(w.library);
    w.library = nullptr;
    // Only cleared, because FT_Done_FreeType has already closed the face; closing it again would
    // release it twice.
    w.face = nullptr;
}

int32_t runMaker(Backend& backend, FreeTypeStart startFreeType) {
    // These globals outlive a run, so a second run in the same process would otherwise begin with
    // the values the first one left.
    themeLocked = 0;  // initTheme installs the default colours
    contrast = 128;
    disabledAlpha = 191;
    if (!openScreen(kMakerWidth, kMakerHeight, &backend, "bitmapfont-maker")) return 1;

    MakerWindow w;
    // Set before start-up, so that a script callback running while startMaker shows its message
    // box already finds the window.
    activeWindow = &w;
    const int32_t status = startMaker(w, startFreeType);
    // After a failed start-up nothing is saved, which leaves the existing settings file as it was.
    if (status == 0) {
        runMakerLoop(w);
        // Reads the fields out of the gadgets, so it must come before shutDownMaker destroys them.
        saveMakerSettings(w);
    }
    // The pointer is still null when start-up failed before the writer was made, for example when
    // FreeType did not start.
    if (w.settingsWriter) w.settingsWriter->finish();  // the file is whole when the program ends
    shutDownMaker(w);
    activeWindow = nullptr;
    closeScreen();
    return status;
}
