// Text on an image or the screen: the built-in code page 437 font, and text
// drawn with a library-font image.
#pragma once
#include <cstdint>
#include <string>
#include "platform/image.h"

void drawText(Image* target, int32_t x, int32_t y, const std::string& text, uint32_t colour);
// Built-in font: 8 pixels wide, builtinCellHeight() (8, 14 or 16) high,
// one byte one glyph (code page 437). Only foreground pixels are written
// (colour as given, alpha byte included); clipped to the target.
// The top-left of the first cell is (x, y); each character moves 8 pixels right.

void drawText(Image* target, int32_t x, int32_t y, const std::string& text);
// Same, in the screen's current foreground colour.

const uint8_t* builtinGlyph(int32_t cellHeight, uint8_t code);
// Raw glyph rows of the built-in font at a cell height of 8, 14 or 16
// (any other height answers null): cellHeight bytes per code, bit 7 = left column.

enum class FontTextMode {
    Transparent,  // glyph pixels with RGB 0xFF00FF skipped, others written as RGB, alpha 0
    Opaque,       // every glyph pixel, all four bytes
};

constexpr uint32_t kNoColour = 0xFFFFFFFFu;  // no colour given
int32_t drawLibraryFontText(Image* target, int32_t x, int32_t y, const std::string& text,
                            const Image* font, FontTextMode mode, uint32_t colour = kNoColour);
// Draws text with a library-font image (header row 0: version 0, first code,
// last code, one width byte per code; glyphs in rows 1..height-1 side by side).
// (x, y) is the top-left: glyph row 0 lands on row y. Clipped to target.
// A null font draws with the built-in font in the screen's foreground colour
// (colour argument used when given, i.e. not kNoColour).
// Answers 0 when drawn (or wholly clipped away vertically), 1 when the font is refused
// (bytes per pixel differ, no glyph rows, pitch below 4, version byte not 0,
// header longer than row 0, widths summing past the image width) or the target
// is null; a refused font draws nothing. Codes outside the font's range draw
// nothing and move the pen right by the number of glyph rows left after clipping.
