// bitmapfont-maker event handling: the main loop, the reaction table, the
// open and render flows, the info line and the preview.
#include "maker/maker_events.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "fontlib/bitmap_font.h"
#include "gadgets/event_pass.h"
#include "gadgets/file_dialog.h"
#include "gadgets/gadget_state.h"
#include "gadgets/scroll_bar.h"
#include "gadgets/text_field.h"
#include "gadgets/theme.h"
#include "maker/export_flow.h"
#include "maker/maker_settings.h"
#include "maker/number_reading.h"
#include "maker/progress_line.h"
#include "maker/save_flow.h"
#include "maker/save_helpers.h"
#include "maker/window_record.h"
#include "maker/window_settings.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

// Width or height of a computed sheet for the info line; -1 means it did not
// fit in 32 bits.
std::string sizeText(int32_t n) { return n < 0 ? ">2147483647" : decimalText(n); }

// Why FreeType would not open a font file, in the words of the error box.
std::string openCause(FT_Error error) {
    switch (error) {
    case FT_Err_Cannot_Open_Resource: return "cannot be read";
    case FT_Err_Unknown_File_Format: return "not a font";
    case FT_Err_Invalid_File_Format: return "damaged font";
    case FT_Err_Out_Of_Memory: return "not enough memory";
    default: return "FreeType error " + std::to_string(error);
    }
}

}  // namespace

// The mouse wheel over the preview or its scrollbars moves the view 32 pixels
// a notch, down or up (across with Shift), as far as the scrollbars go.
static void scrollPreviewByWheel(MakerWindow& w) {
    constexpr int32_t kStep = 32;  // pixels a notch
    const Gui* gui = w.gui;
    if (gui->wheelX == 0 && gui->wheelY == 0) return;
    // Over the preview or its scrollbars, while they show a sheet.
    const bool over = gui->mouseX >= kPreviewX && gui->mouseX < kPreviewX + kPreviewWidth + 15 &&
                      gui->mouseY >= kPreviewY && gui->mouseY < kPreviewY + kPreviewHeight + 15;
    if (!over || w.previewHScrollBar->state != Active) return;
    const auto scroll = [](Gadget* bar, int32_t& view, int32_t notches) {
        if (notches == 0) return false;
        const int64_t to = int64_t{view} + int64_t{notches} * kStep;
        scrollBarSetValue(bar, static_cast<int32_t>(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX)));
        const int32_t before = view;
        view = scrollBarGetValue(bar);
        return view != before;
    };
    const bool movedX = scroll(w.previewHScrollBar, w.viewX, gui->wheelX);
    const bool movedY = scroll(w.previewVScrollBar, w.viewY, gui->wheelY);
    if (movedX || movedY) drawSheetView(w);
}

void runMakerLoop(MakerWindow& w) {
    while (w.gui->quitRequested == 0) {
        eventPass(w.gui, 1, 1);
        scrollPreviewByWheel(w);
        if (w.gui->firedGadget != nullptr) reactToGadget(w, w.gui->firedGadget);
    }
}

void reactToGadget(MakerWindow& w, Gadget* fired) {
    if (fired == w.openFontButton) {
        openFontFlow(w);
    } else if (fired == w.styleOptimizedOption) {
        showGadget(w.spaceField);
    } else if (fired == w.styleOriginalOption || fired == w.styleCondensedOption) {
        disableGadget(w.spaceField);
    } else if (fired == w.previewHScrollBar) {
        w.viewX = scrollBarGetValue(w.previewHScrollBar);
        drawSheetView(w);
    } else if (fired == w.previewVScrollBar) {
        w.viewY = scrollBarGetValue(w.previewVScrollBar);
        drawSheetView(w);
    } else if (fired == w.renderButton) {
        renderFlow(w);
    } else if (fired == w.saveButton) {
        saveFlow(w);
    } else if (fired == w.exportButton) {
        exportFlow(w);
    }
}

void openFontFlow(MakerWindow& w) {
    FileDialogResult chosen = fileDialog(100, 0, "Open Font", w.openResult.directory, "", true);
    if (chosen.path.empty()) return;  // Cancel: the open font, its options and its name stay
    w.openResult = std::move(chosen);
    FT_Face previous = w.face;
    w.face = nullptr;
    const FT_Error opened = FT_New_Face(w.library, w.openResult.path.c_str(), 0, &w.face);
    if (opened != 0) w.face = nullptr;
    // The font in memory never refers to the face, so the old one can go.
    if (previous != nullptr) FT_Done_Face(previous);

    if (w.face == nullptr) {
        showFailure("Font not opened:", w.openResult.fileName, openCause(opened));
        textFieldSetText(w.fileNameField, "");
        disableGadgets(w.fontHeightLabel, w.renderButton);
        return;
    }
    textFieldSetText(w.fileNameField, shownName(w.openResult.fileName));
    showGadgets(w.fontHeightLabel, w.renderButton);
    if (gadgetValue(w.styleOptimizedOption) != 1) disableGadget(w.spaceField);
}

std::string makerInfoLine(const MakerWindow& w, bool sizeRefused) {
    const BitmapFont& f = *w.font;
    std::string middle;
    if (sizeRefused) {
        middle = "size refused by FreeType";
    } else if (f.sheet != nullptr) {
        middle = decimalText(f.sheetWidth) + "x" + decimalText(f.sheetHeight) + "px";
    } else if (f.sheetWidth == 0 || f.sheetHeight == 0) {
        middle = "no glyphs";
    } else {
        middle = "sheet too large: " + sizeText(f.sheetWidth) + "x" + sizeText(f.sheetHeight) + "px";
    }
    return shownName(w.openResult.baseName) + "/" + middle + "/" + textFieldGetText(w.rangeFromField) + "-" +
           textFieldGetText(w.rangeToField);
}

void renderFlow(MakerWindow& w) {
    if (w.face == nullptr) return;  // the button is greyed then; never render without a face
    RenderSettings& s = w.settings;
    readSettingsFields(w, s);

    // Refused or not, the range has been clamped and the old sheet is gone.
    ProgressLine line;
    startProgressLine(line, w, "Rendering", false);
    const bool sizeTaken = renderBitmapFont(w.face, s, *w.font, &line.progress);
    endProgressLine(line);

    textFieldSetText(w.rangeFromField, decimalText(s.firstChar));
    textFieldSetText(w.rangeToField, decimalText(s.lastChar));
    textFieldSetText(w.spaceField, decimalText(s.space));

    w.infoLine = makerInfoLine(w, !sizeTaken);
    textFieldSetText(w.infoField, w.infoLine);
    showRenderResult(w);
    if (w.font->sheet != nullptr) saveMakerSettings(w);
}

void showRenderResult(MakerWindow& w) {
    const BitmapFont& f = *w.font;
    // Without a sheet there is nothing to show, scroll or save: the result
    // controls go back to how they were before the first render.
    if (f.sheet != nullptr) showGadgets(w.previewHScrollBar, w.exportButton);
    else disableGadgets(w.previewHScrollBar, w.exportButton);

    const int32_t sheetW = f.sheet != nullptr ? f.sheetWidth : 0;
    const int32_t sheetH = f.sheet != nullptr ? f.sheetHeight : 0;
    w.viewX = 0;
    w.viewY = 0;
    w.viewWidth = sheetW < kPreviewWidth ? sheetW : kPreviewWidth;
    w.viewHeight = sheetH < kPreviewHeight ? sheetH : kPreviewHeight;
    scrollBarSetup(w.previewHScrollBar, 0, sheetW - 1, w.viewX, 0);
    scrollBarSetup(w.previewVScrollBar, 0, sheetH - 1, w.viewY, 0);

    destroyImage(w.previewImage);
    w.previewImage = createImage(w.viewWidth, w.viewHeight, f.backgroundColour);  // null when empty
    drawSheetView(w);
}

void drawSheetView(MakerWindow& w) {
    const BitmapFont& f = *w.font;
    lockScreen();  // one frame: never a blank preview on its own
    // No sheet: the empty window background, as before the first render.
    const uint32_t fill = f.sheet != nullptr ? f.backgroundColour : windowColour;
    drawFilledRectangle(screen(), w.previewX, w.previewY, w.previewX + kPreviewWidth - 1,
                        w.previewY + kPreviewHeight - 1, fill);
    if (f.sheet != nullptr && w.previewImage != nullptr && w.viewWidth > 0 && w.viewHeight > 0 &&
        copyRectangle(f.sheet, w.viewX, w.viewY, w.viewX + w.viewWidth - 1,
                      w.viewY + w.viewHeight - 1, w.previewImage, 0, 0))
        putImage(screen(), w.previewX, w.previewY, w.previewImage, PutMode::Opaque);
    unlockScreen();
}
