// Arrow buttons: small square buttons with a triangle that fire when pressed
// and, while held over them, again after 0.8 s and then every 0.05 s
// (auto-repeat). The scrollbar's two ends are arrow buttons.
//
// value 1 while drawn pressed; data[0] the ArrowDirection; data[1] the repeat
// phase (0 idle, 1 waiting for the first repeat, 2 repeating). All arrows share
// one timestamp of the last repeat step: only one can be held at a time.
#pragma once
#include <cstdint>
#include "gadgets/gui.h"

// Which way the triangle points.
enum ArrowDirection : int32_t { ArrowLeft = 0, ArrowRight = 1, ArrowUp = 2, ArrowDown = 3 };

Gadget* createArrowButton(Gui* gui, int32_t x, int32_t y, int32_t direction);
// A new Hidden arrow at (x, y): 16 x 15 pixels for left and right, 15 x 16 for
// up and down (0 x 0, drawing nothing, for any other direction), triangle of
// size 4. Press fires at once; holding over it repeats (see above); moving off
// pauses the repetition, a release ends it. Null when memory runs out.

Gadget* createSmallArrowButton(Gui* gui, int32_t x, int32_t y, int32_t direction);
// As createArrowButton, 10 x 9 (left, right) or 9 x 10 (up, down) with a
// triangle of size 2; a refresh does nothing.
