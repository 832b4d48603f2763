// The maker's one window record: what the window holds (FreeType, the font,
// the dialogs' last outcomes, the export options, the settings writer) and
// its 25 gadgets, with the preview's place. Every part of the maker works
// on it; start-up and shut-down are in maker_window.h.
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
