// Small BDF fonts written on the spot: FreeType hands out their glyphs as
// bitmaps of the depth asked for (mono, 2-, 4- or 8-bit grey), pixel for
// pixel as drawn here.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One glyph: code, advance in pixels, left bearing, bottom (negative below
// the baseline) and its pixels, one digit 0..3 per pixel, top row first.
struct BdfGlyph {
    int code, advance, left, bottom;
    std::vector<std::string> pattern;
};

// The level a digit 0..3 is stored as at bpp bits per pixel.
inline int bdfLevel(int bpp, int digit) {
    switch (bpp) {
    case 1: return digit > 0 ? 1 : 0;
    case 2: return digit;
    case 4: return digit * 5;
    default: return digit * 85;
    }
}

// The 8-bit coverage a digit stands for at bpp bits per pixel: ink or none
// for mono, a quarter step per digit for the grey depths.
inline int bdfCoverage(int bpp, int digit) {
    return bpp == 1 ? (digit > 0 ? 255 : 0) : digit * 85;
}

// A BDF font of 8 pixels (ascent 7, descent 1) at 72 dpi with the given
// bits per pixel.
inline std::string bdfFont(int bpp, const std::vector<BdfGlyph>& glyphs) {
    std::string s = "STARTFONT 2.1\nFONT -test-tiny-medium-r-normal--8-80-72-72-c-80-iso10646-1\n";
    s += "SIZE 8 72 72 " + std::to_string(bpp) + "\nFONTBOUNDINGBOX 12 8 0 -2\n";
    s += "STARTPROPERTIES 3\nPIXEL_SIZE 8\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\n";
    s += "CHARS " + std::to_string(glyphs.size()) + "\n";
    for (const BdfGlyph& g : glyphs) {
        const int w = g.pattern.empty() ? 0 : static_cast<int>(g.pattern[0].size());
        const int h = static_cast<int>(g.pattern.size());
        s += "STARTCHAR c" + std::to_string(g.code) + "\nENCODING " + std::to_string(g.code) + "\nSWIDTH 500 0\n";
        s += "DWIDTH " + std::to_string(g.advance) + " 0\nBBX " + std::to_string(w) + " " + std::to_string(h) + " " +
             std::to_string(g.left) + " " + std::to_string(g.bottom) + "\nBITMAP\n";
        for (const std::string& row : g.pattern) {
            std::vector<uint8_t> bytes((w * bpp + 7) / 8, 0);
            for (int x = 0; x < w; ++x) {
                const int bit = x * bpp;
                bytes[bit / 8] |= static_cast<uint8_t>(bdfLevel(bpp, row[x] - '0') << (8 - bpp - bit % 8));
            }
            char hex[3];
            for (uint8_t byte : bytes) {
                std::snprintf(hex, sizeof hex, "%02X", byte);
                s += hex;
            }
            s += "\n";
        }
        s += "ENDCHAR\n";
    }
    return s + "ENDFONT\n";
}
