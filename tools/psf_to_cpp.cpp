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

#include "platform/codepage437.h"

namespace {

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
    const uint16_t cp = static_cast<uint16_t>(unicodeFromCp437(static_cast<uint8_t>(code)));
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
