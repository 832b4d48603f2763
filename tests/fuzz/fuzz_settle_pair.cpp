// A font folder as a killed save may leave it: the pair, temporary files of
// the save's own pattern and commit markers with any text, in any mix. The
// load that follows must end, finish or remove every temporary, and keep
// the user's file; a save afterwards leaves the pair and that file only.
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<std::string> entries(const char* dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string idOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : "0";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_CHECK(fuzzScreen() != nullptr);
    emptyFuzzFolder();
    FuzzBytes in(data, size);
    const uint8_t present = in.u8();
    const std::string descriptor = in.take(in.u16());
    const std::string bmp = in.take(in.u16());
    const std::string markerText = in.take(in.u8());
    // Keep sheets small: the size limit has unit tests of its own.
    if (descriptor.size() > 0 && std::atoll(descriptor.c_str()) > 4096) return 0;

    FUZZ_CHECK(makeDirectory("B"));
    FUZZ_CHECK(writeFuzzFile("B/notes.txt", "the user's"));
    const struct {
        int bit;
        const char* name;
        const std::string& bytes;
    } files[] = {
        {0, "B/B.bmp", bmp},
        {1, "B/B.descriptor", descriptor},
        {2, "B/B.bmp~Token001", bmp},
        {3, "B/B.descriptor~Token001", descriptor},
        {5, "B/B.bmp~Token002", bmp},
    };
    for (const auto& f : files)
        if (present & (1 << f.bit)) FUZZ_CHECK(writeFuzzFile(f.name, f.bytes));
    if (present & (1 << 4)) {
        // Bit 7: the marker names the Token001 files as a committed save would.
        const std::string text = (present & (1 << 7))
                                     ? idOf("B/B.bmp~Token001") + " " + idOf("B/B.descriptor~Token001") + "\n"
                                     : markerText;
        FUZZ_CHECK(writeFuzzFile("B/B.commit~Token001", text));
    }
    if (present & (1 << 6)) FUZZ_CHECK(writeFuzzFile("B/B.commit~Token002", markerText));

    BitmapFont font;
    initFont(font);
    std::string name = "B/B.bmp";
    loadFont(font, name);
    for (const std::string& e : entries("B")) FUZZ_CHECK(e.find('~') == std::string::npos);
    destroyFont(font);

    initFont(font);
    FUZZ_CHECK(createSheet(font, 2, 2, 0xFF000000u));
    int64_t bytes = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, bytes);
    name = "B.bmp";
    FUZZ_CHECK(saveFont(font, name));
    destroyFont(font);
    FUZZ_CHECK(entries("B") == (std::vector<std::string>{"B.bmp", "B.descriptor", "notes.txt"}));
    return 0;
}
