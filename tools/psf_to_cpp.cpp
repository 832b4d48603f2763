// Build-time converter: turns the system's PC console fonts (PSF1, optionally
// gzip-compressed) into the built-in font's glyph tables, in code page 437
// order, at cell heights 8, 14 and 16.
//
//   psf_to_cpp OUT.cpp FONT16 [FONT8 [FONT14]]
//
// FONT16 must hold all 256 code page 437 glyphs; it is read through its
// Unicode table when it has one, else by position. FONT8 and FONT14 are read
// through their Unicode tables; a code they lack (or a missing file) gets the
// 16-row glyph scaled to the cell height.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Code page 437 as Unicode code points, the graphic forms of 0x01-0x1F and
// 0x7F included; 0x00 is blank.
const uint16_t kCp437[256] = {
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

// Look-alikes some fonts carry instead of the usual code point.
const std::map<uint16_t, uint16_t> kAlternates = {
    {0x00DF, 0x03B2}, {0x00B5, 0x03BC}, {0x03C6, 0x03D5}, {0x03B5, 0x2208},
    {0x00A0, 0x0020}, {0x2219, 0x00B7}, {0x03A9, 0x2126},
};

struct PsfFont {
    int height = 0;
    std::vector<uint8_t> glyphs;           // count * height bytes
    std::map<uint32_t, int> byCodePoint;   // first glyph for each code point
    bool hasTable = false;
    int count() const { return height > 0 ? static_cast<int>(glyphs.size()) / height : 0; }
};

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    FILE* f = nullptr;
    if (gz) {
        std::string quoted = "'";
        for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        f = popen(("gzip -dc " + quoted).c_str(), "r");
    } else {
        f = std::fopen(path.c_str(), "rb");
    }
    if (f == nullptr) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    const int status = gz ? pclose(f) : std::fclose(f);
    return status == 0 && !out.empty();
}

bool parsePsf1(const std::vector<uint8_t>& d, PsfFont& font, std::string& error) {
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) {
        error = "not a PSF1 font";
        return false;
    }
    const int mode = d[2];
    font.height = d[3];
    const int count = (mode & 1) ? 512 : 256;
    const size_t glyphBytes = static_cast<size_t>(count) * font.height;
    if (font.height < 1 || d.size() < 4 + glyphBytes) {
        error = "truncated glyph data";
        return false;
    }
    font.glyphs.assign(d.begin() + 4, d.begin() + 4 + glyphBytes);
    font.hasTable = (mode & 6) != 0;
    if (!font.hasTable) return true;
    // Per glyph: code points, then optional 0xFFFE-started sequences, then 0xFFFF.
    size_t at = 4 + glyphBytes;
    int glyph = 0;
    bool inSequence = false;
    while (at + 1 < d.size() && glyph < count) {
        const uint16_t v = static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
        at += 2;
        if (v == 0xFFFF) {
            ++glyph;
            inSequence = false;
        } else if (v == 0xFFFE) {
            inSequence = true;
        } else if (!inSequence) {
            font.byCodePoint.emplace(v, glyph);
        }
    }
    return true;
}

bool loadFont(const std::string& path, PsfFont& font) {
    std::vector<uint8_t> data;
    if (!readFile(path, data)) {
        std::fprintf(stderr, "psf_to_cpp: cannot read %s\n", path.c_str());
        return false;
    }
    std::string error;
    if (!parsePsf1(data, font, error)) {
        std::fprintf(stderr, "psf_to_cpp: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Glyph index of a code page 437 code, or -1 when the font lacks it.
int findGlyph(const PsfFont& font, int code) {
    if (!font.hasTable) return code < font.count() ? code : -1;
    const uint16_t cp = kCp437[code];
    auto it = font.byCodePoint.find(cp);
    if (it == font.byCodePoint.end()) {
        const auto alt = kAlternates.find(cp);
        if (alt != kAlternates.end()) it = font.byCodePoint.find(alt->second);
    }
    return it == font.byCodePoint.end() ? -1 : it->second;
}

std::vector<uint8_t> table16(const PsfFont& font) {
    std::vector<uint8_t> out(256 * 16, 0);
    for (int code = 0; code < 256; ++code) {
        int g = code == 0 ? -1 : findGlyph(font, code);
        if (g < 0 && code < font.count()) g = code;  // by position, as a last resort
        if (g < 0) continue;
        for (int r = 0; r < 16; ++r) out[code * 16 + r] = font.glyphs[g * font.height + r];
    }
    return out;
}

bool blankGlyph(const uint8_t* rows, int height) {
    for (int r = 0; r < height; ++r)
        if (rows[r] != 0) return false;
    return true;
}

std::vector<uint8_t> tableAt(int height, const PsfFont* font, const std::vector<uint8_t>& base16) {
    std::vector<uint8_t> out(256 * height, 0);
    for (int code = 0; code < 256; ++code) {
        int g = (font == nullptr || font->height != height || code == 0) ? -1 : findGlyph(*font, code);
        // Some fonts map a code point to an empty cell; the 16-row glyph is better.
        if (g >= 0 && blankGlyph(&font->glyphs[g * height], height) && !blankGlyph(&base16[code * 16], 16))
            g = -1;
        for (int r = 0; r < height; ++r)
            out[code * height + r] = g >= 0 ? font->glyphs[g * height + r]
                                            : base16[code * 16 + r * 16 / height];
    }
    return out;
}

void writeTable(FILE* f, const char* name, const std::vector<uint8_t>& table) {
    std::fprintf(f, "extern const uint8_t %s[%zu];\nconst uint8_t %s[%zu] = {", name, table.size(),
                 name, table.size());
    for (size_t i = 0; i < table.size(); ++i)
        std::fprintf(f, "%s0x%02X,", i % 16 == 0 ? "\n    " : " ", table[i]);
    std::fprintf(f, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: psf_to_cpp OUT.cpp FONT16 [FONT8 [FONT14]]\n");
        return 2;
    }
    PsfFont f16, f8, f14;
    if (!loadFont(argv[2], f16)) return 1;
    if (f16.height != 16) {
        std::fprintf(stderr, "psf_to_cpp: %s is not 16 rows high\n", argv[2]);
        return 1;
    }
    // The smaller cells fall back to scaled 16-row glyphs when their font is absent.
    const bool have8 = argc > 3 && loadFont(argv[3], f8) && f8.height == 8;
    const bool have14 = argc > 4 && loadFont(argv[4], f14) && f14.height == 14;

    const std::vector<uint8_t> t16 = table16(f16);
    const std::string outPath = argv[1];
    const std::string tmpPath = outPath + ".tmp";
    FILE* out = std::fopen(tmpPath.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "psf_to_cpp: cannot write %s\n", tmpPath.c_str());
        return 1;
    }
    std::fprintf(out, "// Generated by tools/psf_to_cpp from the console fonts; do not edit.\n"
                      "#include <cstdint>\n\n");
    writeTable(out, "kBuiltinGlyphs8", tableAt(8, have8 ? &f8 : nullptr, t16));
    writeTable(out, "kBuiltinGlyphs14", tableAt(14, have14 ? &f14 : nullptr, t16));
    writeTable(out, "kBuiltinGlyphs16", t16);
    if (std::fclose(out) != 0 || std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "psf_to_cpp: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
