// renderBitmapFont on a face that FreeType opens from the input bytes, with
// small settings taken from the first bytes; the font it makes is then drawn.
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontlib/bitmap_font.h"
#include "raster/rasteriser.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FUZZ_CHECK(FT_Init_FreeType(&l) == 0);
        return l;
    }();
    return library;
}
}  // namespace

// Settings bytes: point size, dpi, first code, range length, style, space,
// pen grey, background grey; the face follows.
constexpr size_t kSettingsBytes = 8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image* scr = fuzzScreen();
    FUZZ_CHECK(scr != nullptr);
    if (size < kSettingsBytes) return 0;
    FuzzBytes in(data, size);
    RenderSettings s;
    s.pointSize = in.u8() % 33 - 1;  // -1..31: the clamp to 1 is reached too
    s.dpi = 1 + in.u8();
    s.firstChar = in.u8();
    s.lastChar = s.firstChar + in.u8() % 40 - 8;  // may lie below first or past 255
    s.style = in.u8() % 5;                        // 0 and 4 are no style at all
    s.space = in.u8() % 8 - 2;
    s.penColour = 0x010101u * in.u8();
    s.backgroundColour = 0xFF000000u | (0x010101u * in.u8());
    const std::string face = in.rest();

    FT_Face ftFace = nullptr;
    if (FT_New_Memory_Face(freetype(), reinterpret_cast<const FT_Byte*>(face.data()),
                           static_cast<FT_Long>(face.size()), 0, &ftFace) != 0)
        return 0;
    // Huge strikes or scales only measure how much memory FreeType takes.
    BitmapFont font;
    initFont(font);
    renderBitmapFont(ftFace, s, font);
    FUZZ_CHECK(0 <= s.firstChar && s.firstChar <= s.lastChar && s.lastChar <= 255);
    FUZZ_CHECK(s.pointSize >= 1 && s.space >= 0);
    FUZZ_CHECK(font.firstChar == s.firstChar && font.lastChar == s.lastChar);
    if (font.sheet != nullptr) {
        FUZZ_CHECK(font.sheetWidth == font.sheet->width && font.sheetHeight == font.sheet->height);
        FUZZ_CHECK(int64_t{font.sheetWidth} * font.sheetHeight <= kMaxSheetPixels);
        for (int32_t c = s.firstChar; c <= s.lastChar; ++c) {
            const GlyphMetrics& m = font.glyphs[c];
            FUZZ_CHECK(m.height + int64_t{m.offsetY} <= font.sheetHeight);
        }
        std::string text;
        for (int32_t c = s.firstChar; c <= s.lastChar; ++c) text += static_cast<char>(c);
        font.drawBackground = 1;
        drawFontText(font, -3, 2, text);
    }
    destroyFont(font);
    FT_Done_Face(ftFace);
    return 0;
}
