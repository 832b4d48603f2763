// What the maker remembers between runs: the main window's fields and
// style, the export options and the last folders of its three file
// dialogs, in the settings file maker.conf.
#pragma once
#include <cstdint>
#include <string>

#include "raster/rasteriser.h"

struct MakerWindow;

// The texts the main window's option fields start with, and its style.
struct WindowFieldTexts {
    std::string height, dpi, from, to, space, pen, background;
    int32_t style = 1;  // 1, 2 or 3 as the option buttons
};

WindowFieldTexts fieldTextsOf(const RenderSettings& s);
// The fields as the settings give them: decimal numbers, hexadecimal colours.

std::string makerSettingsPath();
// configFolder("bitmapfont") + "/maker.conf", or "" when there is no such
// folder (no HOME).

bool makerSettingAccepted(const std::string& key, const std::string& value);
// Whether key is one the maker writes and value one its field can hold.

void loadMakerSettings(MakerWindow& w, WindowFieldTexts& fields);
// Reads w.settingsPath: remembered fields into fields, the dialogs' folders
// and the export options into w; with lines ignored, w.infoLine says how
// many ("settings: 2 lines ignored"). No file leaves everything as it was.

void saveMakerSettings(const MakerWindow& w);
// Has what the window holds now written to w.settingsPath by its settings
// writer, off the window's thread. Failures are silent: the user's action
// has been done either way.
