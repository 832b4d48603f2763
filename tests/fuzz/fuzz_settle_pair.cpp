// A font folder as a killed save may leave it: the pair, temporary files of
// the save's own pattern and commit markers with any text, in any mix. The
// load that follows must end, finish or remove every temporary, and keep
// the user's file; a save afterwards leaves the pair and that file only.
#include <algorithm>
#include <cstdio>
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

// The low 32 bits of the file's id as 8 hex digits, as a marker names it.
std::string shortIdOf(const std::string& path) {
    struct stat st {};
    char id[16];
    std::snprintf(id, sizeof id, "%08X", stat(path.c_str(), &st) == 0 ? unsigned(st.st_ino & 0xFFFFFFFFu) : 0u);
    return id;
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
    // Markers name the new sheet file's id; bit 7 names the Token001 sheet
    // as a committed save would, else the name ends in the input's bytes.
    std::string idText = (markerText + "00000000").substr(0, 8);
    for (char& c : idText)
        if (c == '/' || c == '\0') c = 'G';
    if (present & (1 << 4)) {
        const std::string id = (present & (1 << 7)) ? shortIdOf("B/B.bmp~Token001") : idText;
        FUZZ_CHECK(writeFuzzFile("B/B.commit~Token001-" + id, ""));
    }
    if (present & (1 << 6)) FUZZ_CHECK(writeFuzzFile("B/B.commit~Token002-" + idText, ""));

    BitmapFont font;
    initFont(font);
    std::string name = "B/B.bmp";
    loadFont(font, name);
    // Every name of the save's pattern is gone; a marker name with other
    // bytes (a '/' cut it into a path, or non-hex digits) is not ours.
    for (const std::string& e : entries("B"))
        FUZZ_CHECK(e.find('~') == std::string::npos || e.rfind("B.commit~", 0) == 0);
    destroyFont(font);

    initFont(font);
    FUZZ_CHECK(createSheet(font, 2, 2, 0xFF000000u));
    int64_t bytes = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, bytes);
    name = "B.bmp";
    FUZZ_CHECK(saveFont(font, name));
    destroyFont(font);
    for (const std::string& e : entries("B"))
        FUZZ_CHECK(e == "B.bmp" || e == "B.descriptor" || e == "notes.txt" || e.rfind("B.commit~", 0) == 0);
    FUZZ_CHECK(fileReadable("B/B.bmp") && fileReadable("B/B.descriptor") && fileReadable("B/notes.txt"));
    return 0;
}
