// A BMP read from memory into an existing image: never reads past the data,
// a refused file leaves the image as it was, its size is read from the same
// headers, and what loaded is written back the same streamed or encoded.
#include <cstring>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/image.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool inOwnFolder = !fuzzFolder().empty();  // where the streamed file goes
    FUZZ_CHECK(inOwnFolder);
    // The target's size comes from the last byte so the file bytes stay at
    // the front, where mutations of a real BMP keep its header in place.
    const uint8_t shape = size > 0 ? data[size - 1] : 0;
    Image* target = createImage(1 + (shape & 15), 1 + (shape >> 4), 0x12345678u);
    FUZZ_CHECK(target != nullptr);
    const size_t bytes = static_cast<size_t>(target->pitch) * target->height;
    const std::vector<uint8_t> before(target->pixels, target->pixels + bytes);

    // An exact-size copy, so ASan sees any read past the end.
    std::vector<uint8_t> file(data, data + size);
    const bool loaded = loadBmpBytes(target, file.data(), file.size());
    // The size is read from exactly the headers that load.
    int32_t sizeWidth = 0, sizeHeight = 0;
    FUZZ_CHECK(bmpSize(file.data(), file.size(), sizeWidth, sizeHeight) == loaded);
    if (!loaded) FUZZ_CHECK(std::memcmp(before.data(), target->pixels, bytes) == 0);
    if (loaded) {
        // Only the common area changes: the file's width and height are at
        // offsets 18 and 22 (a negative height means top-down rows).
        int32_t fileWidth = 0, fileHeight = 0;
        std::memcpy(&fileWidth, file.data() + 18, 4);
        std::memcpy(&fileHeight, file.data() + 22, 4);
        const int64_t rows = fileHeight < 0 ? -int64_t{fileHeight} : fileHeight;
        for (int32_t y = 0; y < target->height; ++y)
            for (int32_t x = 0; x < target->width; ++x)
                if (x >= fileWidth || y >= rows)
                    FUZZ_CHECK(*pixelAddress(target, x, y) ==
                               *reinterpret_cast<const uint32_t*>(&before[y * target->pitch + x * 4]));
        // Whatever was loaded survives a save and a load unchanged.
        const std::vector<uint8_t> saved = encodeBmp(target);
        // The streamed file holds the same bytes.
        FUZZ_CHECK(saveBmp(target, "streamed.bmp"));
        std::string streamed;
        FUZZ_CHECK(readWholeFile("streamed.bmp", streamed));
        FUZZ_CHECK(streamed.size() == saved.size() && std::memcmp(streamed.data(), saved.data(), saved.size()) == 0);
        Image* copy = createImage(target->width, target->height, 0);
        FUZZ_CHECK(copy != nullptr && loadBmpBytes(copy, saved.data(), saved.size()));
        for (int32_t y = 0; y < target->height; ++y)
            FUZZ_CHECK(std::memcmp(pixelAddress(copy, 0, y), pixelAddress(target, 0, y),
                                   static_cast<size_t>(target->width) * 4) == 0);
        destroyImage(copy);
    }
    destroyImage(target);
    return 0;
}
