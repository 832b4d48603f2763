// bitmapfont-maker's event handling: the main loop, the reaction table, the
// open and render flows, the info line and the preview. Save and Export are
// in save_flow.h and export_flow.h.
#pragma once
#include <string>

struct Gadget;
struct MakerWindow;

void runMakerLoop(MakerWindow& w);
// eventPass(gui, 1, 1) and the reaction to each fired gadget until the
// window's close button sets quitRequested.

void reactToGadget(MakerWindow& w, Gadget* fired);
// One row of the reaction table: open, option consistency, scrolling,
// render, save, export; anything else (labels, Enter in a field) does nothing.

void openFontFlow(MakerWindow& w);
// "Open Font" dialog, FT_New_Face on the chosen path; "Font not opened:
// NAME: cause" and greyed options when FreeType refuses it. Cancel changes nothing.

void renderFlow(MakerWindow& w);
// Settings from the fields, renderBitmapFont, clamped values back into the
// fields, the info line, the result controls, scrollbars and the preview.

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
