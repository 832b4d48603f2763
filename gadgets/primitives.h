// Drawing primitives every gadget is built from. All draw straight onto the
// screen (nothing when no screen is open), hold the screen lock while they
// draw, clip to the window and keep no state. (x, y) is the top-left pixel,
// w and h the outer size; colours are 0xAARRGGBB and written as given.
// Shades come from the theme (theme.h): light/dark = shadeColour(c, +/-round(contrast/k)).
#pragma once
#include <cstdint>
#include <string>

void fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c);
// Filled box (x, y)-(x+w-1, y+h-1) in c.

void drawFrame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t topLeft,
               uint32_t bottomRight);
// One-pixel frame: top and left edges topLeft, right and bottom edges
// bottomRight, the top-right and bottom-left corners mixColours of the two.
// With w or h of 1 the six strokes still run and later ones overwrite earlier.

void drawButtonBorder(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sunken);
// drawFrame with top/left shadeColour(windowColour, -contrast); bottom/right the
// same dark colour (flat outline) or, when sunken is non-zero,
// shadeColour(windowColour, +contrast/2).

void drawButtonFace(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pressed);
// Glossy button face: the upper rows brighten from the face colour towards
// +contrast/6 (single-precision steps, floor), the rest is flat, framed with
// light/dark edges. pressed 0: faceColour; else pressedFaceColour, a shorter
// gradient and darker edges. h = 2 draws no gradient.

void drawPanel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c);
// Slightly sunken field: inside (x+1, y+1)-(x+w-2, y+h-2) in c, framed with
// shadeColour(c, -contrast/8) on top/left and shadeColour(c, +contrast/8).

void drawBevel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c, int32_t sunken);
// Bevel in c: light (+contrast/2) top/left and dark (-contrast/2) right/bottom
// when sunken is 0, swapped otherwise; the top-right and bottom-left pixels in c.

void drawGroupFrame(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title);
// Etched frame filled with windowColour; a non-empty title is set into the top
// edge at (x+8, y - cellHeight/2) in textColour over a windowColour gap.

void drawShadow(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pressed);
// One-pixel dark shadow just outside the right and bottom edges (column x+w,
// row y+h); nothing when pressed is non-zero.

void drawSeparator(int32_t x, int32_t y, int32_t length, int32_t vertical);
// Etched line of length pixels: dark (-contrast) then light (+contrast/2),
// rows y and y+1 (horizontal) or columns x and x+1 (vertical non-zero).
// Nothing when length <= 0.

void drawShadedBar(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c);
// h rows of width w: row 0 at +contrast/2, rows 1..h-2 falling from
// +contrast/4 by (contrast/2)/(h-2) per row (single precision, floor), the last
// row at -contrast/2. Nothing when h <= 0.

void drawTriangle(int32_t x, int32_t y, int32_t n, int32_t direction, uint32_t c);
// Solid triangle n+1 pixels deep and 2n+1 wide with its bounding box at (x, y);
// direction 0 points left, 1 right, 2 up, 3 down (other values draw nothing).

void drawCheckMark(int32_t x, int32_t y, uint32_t c);
// 8 x 8 tick, two pixels thick, in c.

void drawRoundOutline(int32_t x, int32_t y);
// 12 x 12 ring in theme shades, dark at the top left, lit at the bottom right
// (the option button's ring).

void drawRoundKnob(int32_t x, int32_t y);
// 8 x 8 knob in the pressed-face colours (the dot of a selected option).

void drawMagnifier(int32_t x, int32_t y, int32_t plus);
// 11 x 11 magnifying glass in black with a minus sign, or a plus when plus is
// non-zero.

std::string toFontCodePage(const std::string& s);
// Latin-1 umlauts and sharp s (228 246 252 196 214 220 223) to the built-in
// font's code page 437 (132 148 129 142 153 154 225); other bytes unchanged.

std::string fromFontCodePage(const std::string& s);
// The inverse mapping of those seven codes; other bytes unchanged.
