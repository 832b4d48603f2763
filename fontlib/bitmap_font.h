// Bitmap fonts: one glyph sheet (32-bit image, alpha = coverage) with metrics
// for a contiguous range of single-byte codes; saved as a folder B holding
// B/B.bmp and B/B.descriptor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/files.h"
#include "platform/image.h"
#include "platform/progress.h"

// The longest file saveFont writes in the folder B is named B plus this many
// bytes (its commit marker), so B may be at most NAME_MAX minus this long.
constexpr size_t kFontNameExtraBytes = 25;

// Largest glyph sheet accepted, in pixels (1 GiB at 4 bytes a pixel). Larger
// sheets are refused by createSheet, loadFont and loadLibraryFont, and the
// rasteriser keeps to the same limit.
constexpr int64_t kMaxSheetPixels = int64_t(1) << 28;

// Largest sheet file loadFont and loadLibraryFont read: the 32-bit BMP of
// the largest sheet with room for a long header. For a sheet of w x h pixels
// the bound is sheetFileLimit(w, h); larger files are refused unread.
constexpr int64_t kSheetFileHeaderRoom = 65536;
constexpr int64_t kMaxSheetFileBytes = 4 * kMaxSheetPixels + kSheetFileHeaderRoom;
constexpr int64_t sheetFileLimit(int64_t width, int64_t height) {
    return 4 * width * height + kSheetFileHeaderRoom;
}

// How the glyphs are laid out in the sheet.
enum RenderStyle : int32_t {
    LibraryOptimized = 1,  // "DRAW STRING optimized": cells side by side, advance wide
    FreetypeOriginal = 2,  // "Freetype Original Style": cells of the outline font's advances
    Condensed = 3,         // "condensed": bitmaps packed, top-aligned at row 0
};

// Per-character metrics, in descriptor order.
struct GlyphMetrics {
    int32_t sheetX = 0;   // column of the cell (styles 1, 2) or of the glyph (style 3)
    int32_t advance = 0;  // pen movement after the character
    int32_t width = 0;    // glyph bitmap width
    int32_t height = 0;   // glyph bitmap rows
    int32_t offsetX = 0;  // pen to the glyph's left column; may be negative
    int32_t offsetY = 0;  // text top to the glyph's top row
};

struct BitmapFont {
    Image* sheet = nullptr;          // owned; none when empty
    uint8_t* sheetPixels = nullptr;  // first sheet pixel, from imageInfo
    uint8_t* rowCursor = nullptr;    // working storage of drawFontText
    int32_t sheetWidth = 0;
    int32_t sheetHeight = 0;         // also the height of a text line and of the box
    int32_t bytesPerPixel = 0;
    int32_t sheetPitch = 0;
    int32_t style = 0;               // RenderStyle
    int32_t baseline = 0;
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    GlyphMetrics glyphs[256] = {};
    int32_t drawBackground = 0;
    uint32_t penColour = 0x00FFFFFF;
    uint32_t backgroundColour = 0;
};

// ---- Lifecycle -------------------------------------------------------------

void initFont(BitmapFont& font);
// Sets every field to zero, then resetFont.

void destroyFont(BitmapFont& font);
// resetFont; frees the sheet.

void resetFont(BitmapFont& font);
// Frees the sheet; geometry, style, baseline, range and metrics to zero,
// drawBackground 0, penColour 0x00FFFFFF, backgroundColour 0.

bool createSheet(Image*& slot, int32_t width, int32_t height, uint32_t fill);
// Replaces the image in slot with a new width x height image filled with
// fill. Touches only the slot: callers follow it with imageInfo. On failure
// (width or height below 1, too large, no memory) the slot is left empty.
inline bool createSheet(BitmapFont& font, int32_t width, int32_t height, uint32_t fill) {
    // The same for the font's own sheet.
    return createSheet(font.sheet, width, height, fill);
}

// ---- Files -----------------------------------------------------------------

bool saveFont(BitmapFont& font, std::string& name, const Progress* progress = nullptr,
              FileFailure* why = nullptr);
// Writes B/B.bmp and B/B.descriptor for name "B.bmp" (extension in any case),
// relative to the current directory; cuts ".bmp" from name once the test has
// passed. False without a sheet (name untouched), for another extension (name
// untouched), for a name that is not one bare folder name, when the folder B
// is a symbolic link, or when the pair could not be written completely.
// The pair changes in one step: both files are written under fresh names of
// their own and flushed to the disk, a commit marker is written, then both
// are moved into place and the marker removed. A save that fails leaves the
// earlier pair whole; one killed after the marker is finished by the next
// saveFont, loadFont or loadLibraryFont of the font, which also remove what
// a save killed earlier left behind. Other files in B are never touched.
// progress hears the bytes written out of the pair's total. A save that
// fails says why in *why when given: the cause of the file call that
// failed (Unknown when none did: no sheet, a refused name, a committed save
// that could not be finished), or OutOfMemory.

bool loadFont(BitmapFont& font, std::string& name);
// Replaces the font with the saved font whose sheet file is name "F/B.bmp";
// cuts ".bmp" from name once the extension test has passed. Reads
// F/B.descriptor (refused past kMaxDescriptorBytes), makes a sheet filled
// with 0x00000000 and loads F/B.bmp into it (refused past sheetFileLimit).
// False for another extension (font and name unchanged); for a range
// outside 0..255 (font reset); for a sheet size below 1 or above
// kMaxSheetPixels, a missing descriptor included (no sheet, sheetWidth,
// sheetHeight, bytesPerPixel, sheetPitch -1); when the sheet file is
// missing or unreadable (the font keeps its all-zero sheet and its metrics);
// and with the font reset when the sheet file's size is not the
// descriptor's, when a committed save of the font cannot be finished, or
// when memory runs out.

// ---- Drawing ---------------------------------------------------------------

void drawFontText(BitmapFont& font, int32_t x, int32_t y, const std::string& text);
// Draws text on the screen with pen at x and the text's top line at y,
// blending penColour by each sheet pixel's alpha, over a box in
// backgroundColour when drawBackground is set. The box is drawn only when its
// width and sheetHeight are positive. Glyph pixels outside the sheet count as
// coverage 0; pixels off the screen are skipped. No screen: nothing happens.

uint32_t blendColour(uint32_t background, uint32_t pen, uint32_t coverage);
// background + floor((pen - background) / 255 * coverage) per channel in
// 80-bit extended precision; alpha byte = coverage (low 8 bits).
// Exact to the last unit; served from a table built once with long double.

uint8_t blendChannelExact(uint8_t background, uint8_t pen, uint32_t coverage);
// One channel of blendColour computed directly in long double (slow: tens of
// nanoseconds); background and pen are bytes, coverage 0..255.

// ---- Library fonts ---------------------------------------------------------

Image* loadLibraryFont(std::string& name);
// Builds the library-font image (header row + glyph rows) of the style-1 font
// whose sheet file is name "F/B.bmp"; cuts ".bmp" from name once the test has
// passed. Null for another extension (name untouched), another style, a
// missing descriptor, a sheet file whose size is not the descriptor's, a
// committed save that cannot be finished (see saveFont), a range outside 0..255, a sheet size below 1 or past
// kMaxSheetPixels, a header that does not fit in row 0 (more than
// 4 x width - 3 codes), or no memory. A missing or unreadable sheet file
// gives glyph rows of the mask colour 0xFFFF00FF only.
// The caller owns the image (destroyImage).
