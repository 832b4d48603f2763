// bitmapfont-maker: the one window record, start-up, shut-down and the whole
// program as runMaker, which the real main() and the headless tests call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontlib/bitmap_font.h"
#include "gadgets/file_dialog.h"
#include "gadgets/gui.h"
#include "raster/rasteriser.h"
#include "maker/export_choices.h"
#include "platform/backend.h"
#include "platform/image.h"

constexpr int32_t kMakerWidth = 600, kMakerHeight = 560;
constexpr int32_t kMakerColumns = 75, kMakerRows = 35;

// The preview: the shown sheet rectangle goes to (kPreviewX, kPreviewY) and
// may cover at most kPreviewWidth x kPreviewHeight pixels.
constexpr int32_t kPreviewX = 20, kPreviewY = 350;
constexpr int32_t kPreviewWidth = 545, kPreviewHeight = 100;
// Pixels the preview moves for one click on a scrollbar arrow.
constexpr int32_t kPreviewArrowStep = 8;

class SettingsWriter;  // maker/settings_file.h

struct MakerWindow {
    Gui* gui = nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;           // null until a font file is opened
    BitmapFont* font = nullptr;       // heap, for the whole run
    RenderSettings settings;
    Image* previewImage = nullptr;    // what the preview last copied from the sheet
    int32_t previewX = 0, previewY = 0;
    int32_t viewX = 0, viewY = 0;          // top-left sheet pixel shown
    int32_t viewWidth = 0, viewHeight = 0; // size of the sheet rectangle shown
    FileDialogResult openResult;      // last "Open Font" outcome
    FileDialogResult saveResult;      // last "Save BMP" outcome
    FileDialogResult exportResult;    // last "Export Font" outcome
    std::string infoLine;
    // The export options dialog's last confirmed options; until kept (by an
    // export or the settings file) the dialog starts from the window's.
    ExportChoices exportChoices;
    bool exportChoicesKept = false;
    std::string settingsPath;         // maker.conf, "" when there is none
    std::shared_ptr<SettingsWriter> settingsWriter;  // writes maker.conf off the window's thread

    // The 25 gadgets in creation order; state operations walk this order.
    // The result controls run from previewHScrollBar to exportButton.
    Gadget* openFontButton = nullptr;
    Gadget* fileNameField = nullptr;
    Gadget* fontHeightLabel = nullptr;
    Gadget* fontHeightField = nullptr;
    Gadget* resolutionLabel = nullptr;
    Gadget* resolutionField = nullptr;
    Gadget* rangeFromLabel = nullptr;
    Gadget* rangeFromField = nullptr;
    Gadget* rangeToLabel = nullptr;
    Gadget* rangeToField = nullptr;
    Gadget* styleOptimizedOption = nullptr;
    Gadget* styleOriginalOption = nullptr;
    Gadget* styleCondensedOption = nullptr;
    Gadget* spaceLabel = nullptr;
    Gadget* spaceField = nullptr;
    Gadget* penLabel = nullptr;
    Gadget* backgroundLabel = nullptr;
    Gadget* penField = nullptr;
    Gadget* backgroundField = nullptr;
    Gadget* renderButton = nullptr;
    Gadget* infoField = nullptr;
    Gadget* previewHScrollBar = nullptr;
    Gadget* previewVScrollBar = nullptr;
    Gadget* saveButton = nullptr;
    Gadget* exportButton = nullptr;   // "Export...", beside "Save Bitmap Font"
};

// How FreeType is started; tests pass a failing one to see the fatal path.
using FreeTypeStart = FT_Error (*)(FT_Library*);

int32_t runMaker(Backend& backend, FreeTypeStart startFreeType = FT_Init_FreeType);
// The whole program on backend (not owned; it must outlive the call): opens
// the 600 x 560 screen, starts up with the settings file's fields and
// options, runs the event loop until the window's close button, writes the
// settings file, shuts down and closes the screen. Answers the exit status:
// 0 after a normal end; 1 when FreeType cannot be started (after its message
// box), when the window cannot be opened or when memory runs out at start-up.

MakerWindow* currentMakerWindow();
// The window of the runMaker call in progress, or null: lets headless tests
// read fields and the font from inside their script callbacks.

int32_t startMaker(MakerWindow& w, FreeTypeStart startFreeType);
// Start-up after the screen is open: theme, text grid, FreeType, the font,
// the preview image, the Gui with both frames and all 25 gadgets in their
// first states. Answers 0 when the window is ready, else the exit status
// (1); whatever was made is then released by shutDownMaker.

void shutDownMaker(MakerWindow& w);
// Destroys the Gui with every gadget, the font and the preview image.
// FreeType's library and face are left to the end of the process.

// ---- Event handling (maker_events.cpp) ------------------------------------

void runMakerLoop(MakerWindow& w);
// eventPass(gui, 1, 1) and the reaction to each fired gadget until the
// window's close button sets quitRequested.

void reactToGadget(MakerWindow& w, Gadget* fired);
// One row of the reaction table: open, option consistency, scrolling,
// render, save, export; anything else (labels, Enter in a field) does nothing.

void openFontFlow(MakerWindow& w);
// "Open Font" dialog, FT_New_Face on the chosen path; "Font not opened:
// NAME: cause" and greyed options when FreeType refuses it. Cancel changes nothing.

void readSettingsFields(const MakerWindow& w, RenderSettings& s);
// The settings as the fields and option buttons give them, not yet clamped:
// range, colours, height, resolution, space and style.

void renderFlow(MakerWindow& w);
// Settings from the fields, renderBitmapFont, clamped values back into the
// fields, the info line, the result controls, scrollbars and the preview.

void saveFlow(MakerWindow& w);
// "Save BMP" dialog, then saveFont in the chosen directory (which stays the
// current directory); a name typed without ".bmp" gets it, and a font already
// there is replaced only after a Yes. "...saved" is appended to the info line
// on success; a save that fails shows "Font not saved: NAME: " and its
// cause ("name too long", "read-only file system") and leaves nothing new behind.
// Does nothing while the font has no sheet.

void exportFlow(MakerWindow& w);
// "Export" dialog offering baseName.fnt, then the open font at the
// fields' height (pt), resolution, range (clamped as a render clamps it) and
// the pen's RGB exported as a BMFont text descriptor with PNG pages
// (transparent, automatic size, kerning) into the chosen folder; a name typed
// without ".fnt" gets it, and an export already there is replaced only after
// a Yes. "...exported" is appended to the info line on success; a failure
// shows "Font not exported: NAME: " and its cause and leaves nothing new behind.
// Does nothing while the font has no sheet.

void showRenderResult(MakerWindow& w);
// After a render: with a sheet, the result controls usable, the view at
// (0, 0), the scrollbars set to the sheet and the preview drawn; without
// one, the result controls greyed and the preview area empty.

void drawSheetView(MakerWindow& w);
// The preview area in the font's background colour, then the view rectangle
// of the sheet copied into previewImage and that put on the screen as it is.
// Without a sheet the area shows the window background and nothing is copied.

std::string makerInfoLine(const MakerWindow& w, bool sizeRefused = false);
// baseName/WxHpx/from-to for a rendered sheet; "size refused by FreeType",
// "no glyphs" or "sheet too large: WxHpx" in the middle when the render made
// no sheet.
