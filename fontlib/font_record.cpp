// The font record's lifecycle and its glyph sheet.
#include "fontlib/bitmap_font.h"
#include "fontlib/font_names.h"

// The name is changed only after all four characters match. A name of just ".bmp" passes and
// becomes empty, so callers must handle that.
bool cutBmpExtension(std::string& name) {
    if (name.size() < 4) return false;
    static const char kExt[] = ".BMP";
    for (size_t i = 0; i < 4; ++i) {
        char c = name[name.size() - 4 + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != kExt[i]) return false;
    }
    name.resize(name.size() - 4);
    return true;
}

// Only for a record that owns no sheet: the old pointer is overwritten without being destroyed.
void initFont(BitmapFont& font) {
    // A fresh record: nothing to free, so clear the slot before the reset.
    font = BitmapFont{};
    font.sheet = nullptr;
    resetFont(font);
}

void destroyFont(BitmapFont& font) { resetFont(font); }

// The pixel pointers go together with the sheet, so none outlives the image.
void resetFont(BitmapFont& font) {
    destroyImage(font.sheet);
    font.sheet = nullptr;
    font.sheetPixels = nullptr;
    font.rowCursor = nullptr;
    font.sheetWidth = 0;
    font.sheetHeight = 0;
    font.bytesPerPixel = 0;
    font.sheetPitch = 0;
    font.style = 0;
    font.baseline = 0;
    font.firstChar = 0;
    font.lastChar = 0;
    for (GlyphMetrics& m : font.glyphs) m = GlyphMetrics{};
    font.drawBackground = 0;
    font.penColour = 0x00FFFFFF;
    font.backgroundColour = 0;
}

bool createSheet(Image*& slot, int32_t width, int32_t height, uint32_t fill) {
    // The old sheet is gone even when the new size is refused.
    destroyImage(slot);
    slot = nullptr;
    if (width < 1 || height < 1) return false;
    // Widened first, since 65536 x 65536 would overflow 32 bits.
    if (static_cast<int64_t>(width) * height > kMaxSheetPixels) return false;
    slot = createImage(width, height, fill);
    return slot != nullptr;
}
