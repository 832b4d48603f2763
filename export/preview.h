// The preview picture: a sample text drawn from the exported pages with the
// descriptor's metrics and kerning, the way a game engine draws it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/pages.h"

bool previewLines(const std::string& text, std::vector<std::vector<uint32_t>>& lines, std::string& error);
// Splits preview text into lines of code points. A line feed, or the two
// characters backslash and n, start a new line; a carriage return is
// dropped; every other character stays as it is (a lone backslash too).
// False with error "invalid UTF-8 at byte N" (N from 0) for text that is
// not UTF-8; lines is then left as it was.

// Gives page p's pixels (as on the page file) in image; false with error
// when it cannot.
using PagePainter = std::function<bool(int32_t page, PageImage& image, std::string& error)>;

uint32_t chooseBackdrop(int64_t chosen, bool opaquePages, uint32_t pageBackground, uint32_t glyphColour);
// The colour the preview is drawn over: the pages' own background when they
// are opaque; else chosen (0xRRGGBB) when it is 0 or more; else one the
// glyph colour (0xRRGGBB) stands out on: 0x202020 behind light glyphs (luma
// 0.2126 R + 0.7152 G + 0.0722 B of 128 or more), 0xFFFFFF behind dark ones.

bool drawPreview(const BmFont& font, const std::vector<std::vector<uint32_t>>& lines, uint32_t background,
                 const PagePainter& paint, PageImage& picture, std::string& error);
// Draws lines with font's chars and kernings onto an opaque picture
// (alpha 255) of `background` (0xRRGGBB). Each line's pen starts at x 0,
// line n's top is at y n * lineHeight; a character is drawn at
// (pen + xoffset, top + yoffset), then the pen moves by xadvance plus the
// kerning amount of it and the next character drawn. Characters that font
// has not are skipped (kerning then pairs the characters on either side).
// Every pixel of a glyph's rectangle is blended over the picture by its
// alpha: (c * a + b * (255 - a) + 127) / 255; what falls outside the
// picture is cut off. The picture is as wide as the furthest pen end or
// rectangle right edge of any line (at least 1 pixel) and lines x
// lineHeight high. paint is called once for each page that holds a drawn
// character, in page order. False with error when a page cannot be had or
// the picture would pass 16384 pixels on a side.
