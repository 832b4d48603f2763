// The toolkit's theme: process-wide colours, the contrast every light and dark
// edge is derived from, the veil alpha of disabled gadgets and the text cell
// height; plus the colour arithmetic all widgets share.
#pragma once
#include <cstdint>

// Set by the application before initTheme.
extern int32_t contrast;       // amount of every derived light and dark shade (maker: 128)
extern int32_t themeLocked;    // non-zero: initTheme keeps the colours below
extern int32_t disabledAlpha;  // veil over Disabled gadgets (maker: 191)

// Set by initTheme.
extern int32_t cellHeight;  // height of one text row in every widget (0, 8, 14 or 16)

// Colours 0xAARRGGBB; the defaults carry alpha 0.
extern uint32_t windowColour;           // 0xC8C8C8: window background, bevels, frames
extern uint32_t faceColour;             // 0xCFCFFF: button face
extern uint32_t pressedFaceColour;      // 0xB7C0E0: pressed face, selected row, round knob
extern uint32_t buttonTextColour;       // 0x000000: text on button faces
extern uint32_t optionTextColour;       // 0x000000: option button captions
extern uint32_t arrowColour;            // 0x000000: arrow button triangles
extern uint32_t textColour;             // 0x000000: labels, frame titles, dialog text
extern uint32_t fieldTextColour;        // 0x000000: text in fields, areas and lists
extern uint32_t fieldBackgroundColour;  // 0xF4F4F4: inside of fields, areas and lists
extern uint32_t caretColour;            // 0x337FFF: text cursor bar

void initTheme(int32_t clear);
// cellHeight := textCellHeight(); the ten colour defaults unless themeLocked;
// when clear is non-zero, the screen's current colours become textColour on
// windowColour and the whole screen is cleared to windowColour.
// Call once after the screen is open and its text grid set.

int32_t textCellHeight();
// r := screen height / text grid rows (unsigned). 0 if r < 8, 8 if r is 8..13,
// 14 if r is 14 or 15, 16 if r > 15. 0 when no screen is open or the grid
// has no rows.

int32_t contrastFraction(int32_t k);
// round(contrast / k), ties to even: the shade deltas written as fractions of
// contrast (128 / 12 -> 11, 128 / 6 -> 21). Negate for dark shades. k = 0 gives 0.

uint32_t shadeColour(uint32_t c, int32_t delta);
// Each of red, green, blue := channel + delta, clamped to 0..255; alpha 0xFF.

uint32_t mixColours(uint32_t a, uint32_t b);
// Each channel := round((a + b) / 2), ties to even (25.5 -> 26, 24.5 -> 24); alpha 0xFF.

uint32_t mixColours3(uint32_t a, uint32_t b, uint32_t c);
// Each channel := round((a + b + c) / 3); alpha 0xFF.
