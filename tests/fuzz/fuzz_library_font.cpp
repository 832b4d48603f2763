// loadLibraryFont on a descriptor and a sheet file taken from the input, and
// text drawn with the image it builds.
#include <string>

#include "fontlib/bitmap_font.h"
#include "fontlib/descriptor_reader.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image* scr = fuzzScreen();
    FUZZ_CHECK(scr != nullptr);
    emptyFuzzFolder();
    FuzzBytes in(data, size);
    // The cast to a signed byte gives positions from -128 to 127, so text can also start left of
    // or above the screen.
    const int32_t x = static_cast<int8_t>(in.u8());
    const int32_t y = static_cast<int8_t>(in.u8());
    const std::string text = in.take(in.u8() & 63);
    const std::string descriptor = in.take(in.u16());
    const std::string bmp = in.rest();

    DescriptorReader peek;
    openDescriptorBytes(peek, descriptor);
    const int64_t w = readDescriptorItem(peek), h = readDescriptorItem(peek);
    // The built image has one row more than the sheet, hence h + 1: 1024 by 1023 is exactly 2^20
    // pixels and still runs, 1024 by 1024 is skipped. The 64-bit operands keep the product from
    // overflowing.
    if (w > 0 && h > 0 && w * (h + 1) > (int64_t(1) << 20)) return 0;
    // Items come only in file order, so these two are read and dropped to reach the character
    // range.
    readDescriptorItem(peek);  // style
    readDescriptorItem(peek);  // baseline
    const int32_t first = readDescriptorItem(peek), last = readDescriptorItem(peek);

    FUZZ_CHECK(makeDirectory("F"));
    FUZZ_CHECK(writeFuzzFile("F/B.descriptor", descriptor));
    FUZZ_CHECK(writeFuzzFile("F/B.bmp", bmp));

    std::string name = "F/B.bmp";
    Image* font = loadLibraryFont(name);
    // The extension must be gone even when the load fails.
    FUZZ_CHECK(name == "F/B");
    if (font != nullptr) {
        FUZZ_CHECK(font->width == w && font->height == h + 1);
        // The first bytes of the extra top row hold 0, then the low bytes of the first and last
        // codes.
        FUZZ_CHECK(font->pixels[0] == 0 && font->pixels[1] == static_cast<uint8_t>(first) &&
                   font->pixels[2] == static_cast<uint8_t>(last));
    }
    // A null font is drawn too, and must still return 0 or 1.
    for (FontTextMode mode : {FontTextMode::Transparent, FontTextMode::Opaque}) {
        const int32_t r = drawLibraryFontText(scr, x, y, text, font, mode);
        FUZZ_CHECK(r == 0 || r == 1);
    }
    destroyImage(font);
    return 0;
}
