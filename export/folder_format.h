// The maker's own font folder, written without a window: the same rendering
// (renderBitmapFont) and the same saving (saveFont) as the maker's Render and
// Save, so the files are byte for byte what the maker saves with the same
// settings.
#pragma once
#include <cstdint>
#include <string>

#include "export/export_run.h"

struct FolderOptions {
    int32_t style = 1;                  // 1 library optimised, 2 FreeType original, 3 condensed
    int32_t space = 1;                  // extra pixels per cell, style 1 only
    uint32_t pen = 0x00000000;          // 0xAARRGGBB
    uint32_t background = 0x00FFFFFF;   // 0xAARRGGBB
    int32_t firstChar = 32, lastChar = 127;  // 0..255, swapped when reversed
};

ExportResult runFolderExport(const ExportOptions& options, const FolderOptions& folder);
// Renders options.fonts[0] at options.points (rounded to whole points, as the
// maker's field reads it) and options.dpi into the folder DIR/NAME holding
// NAME.bmp and NAME.descriptor, for options.output = "DIR/NAME". A range
// without ink, a sheet past the size limit, a size FreeType refuses or a
// failed save give ok false with the cause in error; nothing new is then
// left in DIR.
