// Character lists and UTF-8 character files.
#include "export/charset.h"

#include <algorithm>

namespace {

// One number, decimal or 0x-hex, with nothing else around it.
bool parseCode(const std::string& s, uint32_t& value) {
    size_t i = 0;
    int base = 10;
    // A bare "0x" is too short for this test, is read as decimal and fails at the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    // Also rejects the missing half of a range, as in "5-" or "-5".
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checking after every digit keeps v far below 64-bit overflow, however long the number
        // is.
        if (v > kMaxCodePoint) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// Codes gather in a local list, so out is untouched when a later item fails. Repeats stay in, and
// surrogates are accepted here, unlike in decodeUtf8Chars.
bool parseCharList(const std::string& list, std::vector<uint32_t>& out, std::string& error) {
    std::vector<uint32_t> codes;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Splits at the first dash only: "1-2-3" leaves "2-3" as the upper end, which parseCode
        // refuses.
        const size_t dash = item.find('-');
        uint32_t a = 0, b = 0;
        // A single code becomes the range a..a, so one loop below serves both forms.
        const bool ok = dash == std::string::npos
                            ? parseCode(item, a) && (b = a, true)
                            : parseCode(item.substr(0, dash), a) && parseCode(item.substr(dash + 1), b);
        // An empty list or a trailing comma ends up here too, as substr at the very end gives an
        // empty item.
        if (!ok && item.empty()) {
            error = "an empty item in \"" + list + "\"";
            return false;
        }
        if (!ok) {
            error = "\"" + item + "\" is not a code point (decimal or 0x hex, at most 0x10FFFF) or a range A-B";
            return false;
        }
        if (a > b) std::swap(a, b);
        for (uint64_t c = a; c <= b; ++c) codes.push_back(static_cast<uint32_t>(c));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    out.insert(out.end(), codes.begin(), codes.end());
    return true;
}

bool decodeUtf8Chars(const std::string& text, std::vector<uint32_t>& out, std::string& error, size_t firstByte) {
    std::vector<uint32_t> codes;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        size_t len;
        // The smallest code point that needs len bytes; anything lower is an overlong form.
        uint32_t min;
        if (b0 < 0x80) { cp = b0; len = 1; min = 0; }
        else if (b0 >= 0xC2 && b0 <= 0xDF) { cp = b0 & 0x1F; len = 2; min = 0x80; }
        else if (b0 >= 0xE0 && b0 <= 0xEF) { cp = b0 & 0x0F; len = 3; min = 0x800; }
        else if (b0 >= 0xF0 && b0 <= 0xF4) { cp = b0 & 0x07; len = 4; min = 0x10000; }
        else {
            error = "invalid UTF-8 at byte " + std::to_string(firstByte + i);
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            // The bounds test must come first, so that a truncated sequence is not read past its
            // end. The error names the lead byte, not the byte that failed.
            if (i + k >= n || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                error = "invalid UTF-8 at byte " + std::to_string(firstByte + i);
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800, and F4 90
        // 80 80 to 0x110000.
        if (cp < min || cp > kMaxCodePoint || (cp >= 0xD800 && cp <= 0xDFFF)) {
            error = "invalid UTF-8 at byte " + std::to_string(firstByte + i);
            return false;
        }
        if (cp != '\n' && cp != '\r') codes.push_back(cp);
        i += len;
    }
    out.insert(out.end(), codes.begin(), codes.end());
    return true;
}

void sortUnique(std::vector<uint32_t>& codes) {
    std::sort(codes.begin(), codes.end());
    // std::unique drops only neighbouring repeats, hence the sort before it: 66, 65, 66 becomes
    // 65, 66.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
}
