// The label: one line of built-in-font text drawn straight onto the window in
// a colour of its own, with no frame and no background. It sizes itself to
// its text and fires when clicked (press and release over it).
#pragma once
#include <cstdint>
#include <string>
#include "gadgets/gui.h"

Gadget* createLabel(Gui* gui, int32_t x, int32_t y, const std::string& text, uint32_t colour);
// A new Hidden label with its text's top-left at (x, y): width 8 x length of
// text (0 when empty), height the theme's cellHeight, colour 0xAARRGGBB kept
// in data[0]. Appended to gui's list, nothing drawn. Null when memory runs out.
// setGadgetCaption erases the old text, re-measures and redraws.

void labelSetColour(Gadget* label, uint32_t colour);
// Stores colour in data[0] and redraws the label; the text is drawn over what
// is on the screen, so a shown label takes the new colour in place.
