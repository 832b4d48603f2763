// The Adafruit GFX font: one bit a pixel, a glyph entry per code of the
// range, and the fields' limits.
#include "export/write_adafruit.h"

#include <cstdint>

#include "export/c_text.h"
#include "export/glyph_box.h"

namespace {

// Builds the text of one C header for Adafruit GFX from a bitmap font. A single walk over the
// codes from the first char to the last adds a row to the glyph table and that glyph's bits to the
// bitmap, so a row's offset is the bitmap's size before its own bits go in. fieldProblem and the
// limit checks end the run at the first value past its field. The header text is put together only
// after those checks, so a failed call leaves header as it was.
constexpr uint64_t kMaxBitmap = 65535;  // bitmapOffset is 16 bits

std::string num(int64_t v) { return std::to_string(v); }

std::string padded(int64_t v, size_t width) {
    std::string s = num(v);
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// Why glyph c does not fit a GFXglyph, or "".
std::string fieldProblem(const BmChar& c, int32_t yOffset) {
    const std::string who = "U+" + hexCode(c.id) + ": ";
    if (c.width > 255 || c.height > 255)
        return who + "its box of " + num(c.width) + "x" + num(c.height) + " is past the 255 of an Adafruit GFX glyph";
    if (c.xadvance < 0 || c.xadvance > 255)
        return who + "its advance of " + num(c.xadvance) + " px is past the 0..255 of an Adafruit GFX glyph";
    // Both offsets share one signed 8-bit range. yOffset comes in already moved to the baseline,
    // so it is the written value that is tested, not the font's own yoffset.
    for (int32_t v : {c.xoffset, yOffset}) {
        if (v < -128 || v > 127) return who + "its offset of " + num(v) + " px is past the -128..127 of an Adafruit GFX glyph";
    }
    return "";
}

}  // namespace

bool writeAdafruitFont(const BmFont& font, const std::vector<GlyphBitmap>& glyphs, const std::string& name,
                       std::string& header, std::string& error) {
    if (font.chars.empty()) {
        error = "no glyphs to write";
        return false;
    }
    // Looking at the last char alone is enough because the ids ascend.
    if (font.chars.back().id > 255) {
        error = "U+" + hexCode(font.chars.back().id) + ": Adafruit GFX draws codes 0 to 255 only";
        return false;
    }
    const std::string id = cVariableName(name), ID = upperCase(id);

    std::vector<uint8_t> bitmap;
    std::string table;
    size_t next = 0;  // into font.chars
    const uint32_t first = font.chars.front().id, last = font.chars.back().id;
    for (uint32_t code = first; code <= last; ++code) {
        const std::string comment = code >= 0x20 && code < 0x7F && code != '\\' && code != '\''
                                        ? " '" + commentText(std::string(1, static_cast<char>(code))) + "'"
                                        : "";
        // next moves on only when its id equals code, so the ids must ascend without repeats: a
        // second char with the same id would never match again, and every code after it would be
        // written as empty.
        if (next >= font.chars.size() || font.chars[next].id != code) {
            table += "    {" + padded(static_cast<int64_t>(bitmap.size()), 6) +
                     ",   0,   0,   0,    0,    0}, /* 0x" + hexCode(code).substr(2) + " none */\n";
            continue;
        }
        const BmChar& c = font.chars[next];
        const GlyphBitmap& g = glyphs[next];
        ++next;
        // Moves the offset from the line top to the baseline row: with base 26, a yoffset of 6
        // becomes -19, a box starting 19 rows above the baseline row.
        const int32_t yOffset = c.yoffset - font.common.base + 1;
        const std::string why = fieldProblem(c, yOffset);
        if (!why.empty()) {
            error = why;
            return false;
        }
        table += "    {" + padded(static_cast<int64_t>(bitmap.size()), 6) + ", " + padded(c.width, 3) + ", " +
                 padded(c.height, 3) + ", " + padded(c.xadvance, 3) + ", " + padded(c.xoffset, 4) + ", " +
                 padded(yOffset, 4) + "}, /* 0x" + hexCode(code).substr(2) + comment + " */\n";
        const std::vector<uint8_t> box = glyphBox(c, g, font.info.padding[0], font.info.padding[3]);
        int used = 0;
        for (uint8_t v : box) {
            // Bits run on from row to row, and used starts at 0 for each glyph, so only a glyph's
            // end is padded. A 5x3 box is 15 bits and takes 2 bytes, where padding each row would
            // take 3. A box without pixels adds nothing.
            if (used == 0) bitmap.push_back(0);
            if (v >= 128) bitmap.back() |= static_cast<uint8_t>(0x80 >> used);
            used = (used + 1) & 7;
        }
        // Tested after every glyph, so that the offset of the next row, which equals this size,
        // still fits 16 bits.
        if (bitmap.size() > kMaxBitmap) {
            error = "U+" + hexCode(code) + ": the bitmap passes the 65535 bytes an Adafruit GFX font holds";
            return false;
        }
    }

    if (font.common.lineHeight < 0 || font.common.lineHeight > 255) {
        error = "the line height of " + num(font.common.lineHeight) + " px is past the 255 of an Adafruit GFX font";
        return false;
    }

    std::string& h = header;
    h = "/* " + id + ": " + commentText(font.info.face) + ", " + num(font.info.size) + " pixels per em, codes 0x" +
        hexCode(first).substr(2) + " to 0x" + hexCode(last).substr(2) +
        ", for Adafruit GFX. Made by bitmapfont-export.\n"
        " * Include it after Adafruit_GFX.h (or gfxfont.h) and draw with\n"
        " * setFont(&" + id + ").\n"
        " */\n"
        "#ifndef BITMAPFONT_" + ID + "_GFX_H\n"
        "#define BITMAPFONT_" + ID + "_GFX_H\n"
        "\n"
        "#ifndef PROGMEM\n"
        "#define PROGMEM\n"
        "#endif\n"
        "\n"
        "const uint8_t " + id + "Bitmaps[] PROGMEM = {\n";
    if (bitmap.empty()) bitmap.push_back(0);  // C has no empty arrays
    HexWriter hex(h);
    for (uint8_t b : bitmap) hex.byte(b);
    hex.lineEnd();
    h += "};\n"
         "\n"
         "const GFXglyph " + id + "Glyphs[] PROGMEM = {\n"
         "    /* bitmapOffset, width, height, xAdvance, xOffset, yOffset */\n" +
         table +
         "};\n"
         "\n"
         "const GFXfont " + id + " PROGMEM = {(uint8_t *)" + id + "Bitmaps, (GFXglyph *)" + id + "Glyphs, 0x" +
         hexCode(first).substr(2) + ", 0x" + hexCode(last).substr(2) + ", " + num(font.common.lineHeight) +
         "};\n"
         "\n"
         "#endif\n";
    return true;
}
