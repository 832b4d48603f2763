// The exporter's character readers: the first byte picks a --chars list or
// a UTF-8 characters file, the rest is the text. Whatever is accepted must
// be valid code points, and decoded UTF-8 must encode back to the input
// without its line ends.
#include <string>
#include <vector>

#include "export/charset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
std::string encode(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FuzzBytes in(data, size);
    const bool list = (in.u8() & 1) != 0;
    const std::string text = in.rest();
    std::vector<uint32_t> codes;
    std::string error;
    if (list) {
        // A list can name a million characters; keep runs quick.
        if (text.size() > 64) return 0;
        if (!parseCharList(text, codes, error)) {
            FUZZ_CHECK(codes.empty() && !error.empty());
            return 0;
        }
        FUZZ_CHECK(!codes.empty());
        for (uint32_t c : codes) FUZZ_CHECK(c <= kMaxCodePoint);
        sortUnique(codes);
        return 0;
    }
    if (!decodeUtf8Chars(text, codes, error)) {
        FUZZ_CHECK(codes.empty() && error.rfind("invalid UTF-8 at byte ", 0) == 0);
        return 0;
    }
    std::string back, stripped;
    for (uint32_t c : codes) {
        FUZZ_CHECK(c <= kMaxCodePoint && !(c >= 0xD800 && c <= 0xDFFF) && c != '\n' && c != '\r');
        back += encode(c);
    }
    for (char c : text) {
        if (c != '\n' && c != '\r') stripped += c;
    }
    FUZZ_CHECK(back == stripped);
    return 0;
}
