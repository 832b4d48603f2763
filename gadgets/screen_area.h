// Saving and restoring the screen under a modal dialog.
#pragma once
#include <cstdint>
#include "platform/image.h"

Image* saveScreenArea(int32_t x, int32_t y, int32_t width, int32_t height);
// A new width x height image holding the screen rectangle at (x, y): the part
// of it inside the window is copied, the rest keeps the mask colour, so a
// dialog placed partly outside neither reads nor writes beyond the window.
// Null when no screen is open or memory runs out.

void restoreScreenArea(Image* saved, int32_t x, int32_t y);
// Puts the part of saved that lies inside the window back at (x, y), every
// byte as it was, in one screen update. Null draws nothing. Does not free.
