// The push button: a framed face with a centred one-line caption. It looks
// pressed while the left button holds it down and fires when the left button
// is released over it. It never takes the keyboard focus.
#pragma once
#include <cstdint>
#include <string>
#include "gadgets/gui.h"

Gadget* createButton(Gui* gui, int32_t x, int32_t y, int32_t width, int32_t height,
                     const std::string& caption);
// A new Hidden button covering x..x+width-1, y..y+height-1 with a copy of
// caption, appended to gui's list; nothing is drawn until it is shown.
// value is 1 while drawn pressed, 0 otherwise; data stays zero. A caption
// change (setGadgetCaption) simply redraws. Null when memory runs out.
