// Names and typed text from the system (UTF-8 or not) through the code page
// 437 conversions: every byte string reads without fault, each read unit
// gives one shown character, typed text gives printable keys only, and text
// made by the programs comes back from UTF-8 unchanged.
#include <string>

#include "platform/codepage437.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Reading UTF-8: a unit is either a well-formed character, whose bytes
    // appendUtf8 writes back exactly, or one byte.
    size_t pos = 0, units = 0;
    while (pos < bytes.size()) {
        const size_t start = pos;
        uint32_t cp = 0;
        const bool ok = nextUtf8(bytes, pos, cp);
        FUZZ_CHECK(pos > start && pos <= bytes.size() && pos - start <= 4);
        if (ok) {
            std::string again;
            appendUtf8(again, cp);
            FUZZ_CHECK(again == bytes.substr(start, pos - start));
        } else {
            FUZZ_CHECK(pos == start + 1);
        }
        ++units;
    }

    const std::string shown = shownName(bytes);
    FUZZ_CHECK(shown.size() == units);
    for (const TypedKey& k : keysFromTypedText(bytes)) {
        FUZZ_CHECK(static_cast<uint8_t>(k.byte) >= 32);
        FUZZ_CHECK(cp437FromUtf8(k.utf8).size() == 1);
    }

    // Program text to the file system and back.
    FUZZ_CHECK(shownName(systemName(bytes)) == bytes);
    FUZZ_CHECK(systemName(shown).size() >= shown.size());
    return 0;
}
