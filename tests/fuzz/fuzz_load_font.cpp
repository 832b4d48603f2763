// loadFont on a descriptor and a sheet file taken from the input, then text
// drawn with whatever was loaded, then a save and a second load that must
// give the same font back.
#include <cstring>
#include <string>

#include "fontlib/bitmap_font.h"
#include "fontlib/descriptor_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Every code once, so each metric of the range is drawn.
std::string allCodes() {
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i) s[static_cast<size_t>(i)] = static_cast<char>(i);
    return s;
}

bool sameFont(const BitmapFont& a, const BitmapFont& b) {
    if (a.sheetWidth != b.sheetWidth || a.sheetHeight != b.sheetHeight || a.style != b.style ||
        a.baseline != b.baseline || a.firstChar != b.firstChar || a.lastChar != b.lastChar)
        return false;
    for (int32_t c = a.firstChar; c <= a.lastChar; ++c)
        if (std::memcmp(&a.glyphs[c], &b.glyphs[c], sizeof(GlyphMetrics)) != 0) return false;
    for (int32_t y = 0; y < a.sheetHeight; ++y)
        if (std::memcmp(pixelAddress(a.sheet, 0, y), pixelAddress(b.sheet, 0, y),
                        static_cast<size_t>(a.sheetWidth) * 4) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image* scr = fuzzScreen();
    FUZZ_CHECK(scr != nullptr);
    emptyFuzzFolder();
    FuzzBytes in(data, size);
    const int32_t x = static_cast<int8_t>(in.u8());
    const int32_t y = static_cast<int8_t>(in.u8());
    const std::string descriptor = in.take(in.u16());
    const std::string bmp = in.rest();

    // Sheets up to a megapixel: larger ones are legal but only slow the run
    // down (the unit tests cover the size limit).
    DescriptorReader peek;
    openDescriptorBytes(peek, descriptor);
    const int64_t w = readDescriptorItem(peek), h = readDescriptorItem(peek);
    if (w > 0 && h > 0 && w * h > (int64_t(1) << 20)) return 0;

    FUZZ_CHECK(makeDirectory("F"));
    FUZZ_CHECK(writeFuzzFile("F/B.descriptor", descriptor));
    FUZZ_CHECK(writeFuzzFile("F/B.bmp", bmp));

    BitmapFont font;
    initFont(font);
    std::string name = "F/B.bmp";
    const bool loaded = loadFont(font, name);
    FUZZ_CHECK(name == "F/B");
    if (font.sheet != nullptr) {
        FUZZ_CHECK(font.sheetWidth == font.sheet->width && font.sheetHeight == font.sheet->height);
        FUZZ_CHECK(font.sheetPixels == font.sheet->pixels && font.sheetPitch == font.sheet->pitch);
        FUZZ_CHECK(0 <= font.firstChar && font.firstChar <= 255 && font.lastChar <= 255);
    } else {
        FUZZ_CHECK(!loaded);
    }

    // Drawing must stay inside the sheet and the screen whatever the metrics.
    const std::string text = allCodes();
    drawFontText(font, x, y, text);
    font.drawBackground = 1;
    font.backgroundColour = 0x00336699;
    drawFontText(font, x, y, text.substr(static_cast<uint8_t>(x)));

    if (loaded) {
        std::string saveName = "S.bmp";
        FUZZ_CHECK(saveFont(font, saveName));
        BitmapFont again;
        initFont(again);
        std::string loadName = "S/S.bmp";
        FUZZ_CHECK(loadFont(again, loadName));
        FUZZ_CHECK(sameFont(font, again));
        destroyFont(again);
    }
    destroyFont(font);
    return 0;
}
