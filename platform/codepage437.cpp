/*
 * Converts text between code page 437 and UTF-8 around one 256-entry table. Going out, a byte
 * indexes the table and appendUtf8 encodes the result; coming in, nextUtf8 decodes one character
 * and cp437FromUnicode finds it in a sorted reverse of the same table, so both directions agree.
 * cp437FromUtf8 and keysFromTypedText share that incoming path but treat malformed bytes
 * differently: the first still puts out a character for each, the second drops them. The reverse
 * table is built once and only read afterwards.
 */
#include "platform/codepage437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Code page 437 as Unicode code points, the graphic forms of 0x01-0x1F and
// 0x7F included.
const uint16_t kUnicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020,
    0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036,
    0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041,
    0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C,
    0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062,
    0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078,
    0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1,
    0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5,
    0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1,
    0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F,
    0x00B2, 0x25A0, 0x00A0,
};

// Pairs sort by code point first, the order the binary search in cp437FromUnicode needs. No code
// point occurs twice in kUnicode, so each leads back to one byte.
struct Reverse {
    std::array<std::pair<uint32_t, uint8_t>, 256> byCodePoint;
    Reverse() {
        for (int b = 0; b < 256; ++b) byCodePoint[b] = {kUnicode[b], static_cast<uint8_t>(b)};
        std::sort(byCodePoint.begin(), byCodePoint.end());
    }
};

// Built on the first call; the language makes that initialisation thread-safe.
const Reverse& reverse() {
    static const Reverse r;
    return r;
}

}  // namespace

uint32_t unicodeFromCp437(uint8_t byte) { return kUnicode[byte]; }

int32_t cp437FromUnicode(uint32_t cp) {
    const auto& table = reverse().byCodePoint;
    // Byte 0 is the lowest second member, so the search cannot step past the pair for cp. If cp is
    // absent it stops at the next larger code point or the end, hence both tests below. U+00E9
    // finds 0x82.
    const auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(cp, uint8_t{0}));
    if (it == table.end() || it->first != cp) return -1;
    return it->second;
}

// The caller must keep pos below text.size(), as the lead byte is read unchecked. After a false
// return cp may hold a partial value.
bool nextUtf8(std::string_view text, size_t& pos, uint32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    int extra;
    uint32_t min;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, min = 0x80, cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, min = 0x800, cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, min = 0x10000, cp = lead & 0x07u;
    } else {
        // 0x80-0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and
        // 0xF5 up would pass U+10FFFF.
        ++pos;
        return false;
    }
    // The sequence needs extra + 1 bytes: with 2 bytes left and extra 2 it is cut short.
    if (text.size() - pos <= static_cast<size_t>(extra)) {
        ++pos;
        return false;
    }
    // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9. On a bad byte pos moves by one only, so that
    // byte is tried again as a lead.
    for (int i = 1; i <= extra; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below min 0x800, and is refused as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += static_cast<size_t>(extra) + 1;
    return true;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+2302 becomes E2 8C 82.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string utf8FromCp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The cast matters where char is signed: bytes from 0x80 up would index below the table.
    for (char c : text) appendUtf8(out, kUnicode[static_cast<uint8_t>(c)]);
    return out;
}

std::string cp437FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // A failed nextUtf8 has moved pos by exactly one, so text[pos - 1] is the refused byte.
        uint32_t cp;
        // Latin-1: the byte is the code point.
        if (!nextUtf8(text, pos, cp)) cp = static_cast<uint8_t>(text[pos - 1]);
        const int32_t b = cp437FromUnicode(cp);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::vector<TypedKey> keysFromTypedText(std::string_view text) {
    std::vector<TypedKey> keys;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        uint32_t cp;
        if (!nextUtf8(text, pos, cp) || cp < 0x20 || cp == 0x7F) continue;  // control characters
        const int32_t b = cp437FromUnicode(cp);
        // U+263A maps to byte 1 and is dropped here; -1 must pass, to become "?" below.
        if (b >= 0 && b < 32) continue;
        keys.push_back({b < 0 ? '?' : static_cast<char>(b), std::string(text.substr(start, pos - start))});
    }
    return keys;
}
