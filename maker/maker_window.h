// bitmapfont-maker: start-up, shut-down and the whole program as runMaker,
// which the real main() and the headless tests call. The window record is
// in window_record.h, its event handling in maker_events.h.
#pragma once
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "maker/maker_events.h"
#include "maker/window_record.h"
#include "platform/backend.h"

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
