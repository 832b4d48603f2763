// The render settings as the main window's fields and option buttons hold
// them, read for a render and for the export options' defaults.
#pragma once
#include "raster/rasteriser.h"

struct MakerWindow;

void readSettingsFields(const MakerWindow& w, RenderSettings& s);
// The settings as the fields and option buttons give them, not yet clamped:
// range, colours, height, resolution, space and style.
