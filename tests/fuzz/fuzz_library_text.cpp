// Text drawn with an arbitrary library-font image: the header row and glyph
// pixels come straight from the input. Drawing stays within the target and
// the rows the text covers; a refused font changes nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image* scr = fuzzScreen();
    FUZZ_CHECK(scr != nullptr);
    FuzzBytes in(data, size);
    const uint8_t shape = in.u8();
    const uint8_t flags = in.u8();
    const int32_t x = in.i16() % 200;
    const int32_t y = in.i16() % 100;
    const std::string text = in.take(in.u8() & 31);

    Image* font = createImage(1 + in.u8() % 96, 1 + (shape & 31), 0);
    FUZZ_CHECK(font != nullptr);
    const std::string pixels = in.rest();
    std::memcpy(font->pixels, pixels.data(),
                std::min<size_t>(pixels.size(), static_cast<size_t>(font->pitch) * font->height));
    // Most fonts should pass the version test, or little else gets reached.
    if ((flags & 1) == 0) font->pixels[0] = 0;

    Image* target = (flags & 2) ? scr : createImage(40, 24, 0x00ABCDEFu);
    FUZZ_CHECK(target != nullptr);
    const size_t bytes = static_cast<size_t>(target->pitch) * target->height;
    const std::vector<uint8_t> before(target->pixels, target->pixels + bytes);

    const FontTextMode mode = (flags & 4) ? FontTextMode::Opaque : FontTextMode::Transparent;
    const int32_t r = drawLibraryFontText(target, x, y, text, font, mode);
    FUZZ_CHECK(r == 0 || r == 1);
    if (r == 1) FUZZ_CHECK(std::memcmp(before.data(), target->pixels, bytes) == 0);
    // Glyph rows 1..height-1 land on rows y..y+height-2; nothing else moves.
    for (int32_t row = 0; row < target->height; ++row) {
        if (row >= y && row <= y + font->height - 2) continue;
        FUZZ_CHECK(std::memcmp(before.data() + static_cast<size_t>(row) * target->pitch,
                               target->pixels + static_cast<size_t>(row) * target->pitch,
                               static_cast<size_t>(target->pitch)) == 0);
    }
    if (target != scr) destroyImage(target);
    destroyImage(font);
    return 0;
}
