// The C header: pixels as hex bytes, the glyph table, and a binary search.
#include "export/write_c_header.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "export/c_text.h"

namespace {

bool fitsInt16(int32_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

}  // namespace

bool writeCHeader(const BmFont& font, const std::vector<GlyphBitmap>& glyphs, bool mono, const std::string& name,
                  std::string& header, std::string& error) {
    const std::string id = cIdentifier(name), ID = upperCase(id);
    const int32_t padUp = font.info.padding[0], padLeft = font.info.padding[3];
    // Colour glyphs and glyphs with looks are four bytes a pixel.
    bool rgba = false;
    for (const GlyphBitmap& g : glyphs) rgba = rgba || !g.rgba.empty();
    if (rgba) mono = false;
    auto rowBytes = [mono, rgba](int32_t width) { return mono ? (width + 7) / 8 : rgba ? width * 4 : width; };

    // Offsets of each glyph's pixels, and the table's value ranges.
    std::vector<uint64_t> offsets;
    uint64_t total = 0;
    for (const BmChar& c : font.chars) {
        if (c.width > 0xFFFF || c.height > 0xFFFF || !fitsInt16(c.xoffset) || !fitsInt16(c.yoffset) ||
            !fitsInt16(c.xadvance)) {
            error = "U+" + hexCode(c.id) + ": its size or offsets do not fit the C header's 16-bit fields";
            return false;
        }
        offsets.push_back(total);
        total += static_cast<uint64_t>(rowBytes(c.width)) * static_cast<uint64_t>(c.height);
    }
    if (total > std::numeric_limits<uint32_t>::max()) {
        error = "the glyph pixels come to " + std::to_string(total) + " bytes, more than a C header's 32-bit offsets reach";
        return false;
    }

    std::string& h = header;
    h.clear();
    h.reserve(static_cast<size_t>(total) * 6 + font.chars.size() * 64 + 4096);
    h += "/* " + id + ": " + commentText(font.info.face) + ", " + std::to_string(font.info.size) +
         " pixels per em, " + std::to_string(font.chars.size()) + " glyphs, " +
         (mono ? "1 bit per pixel" : rgba ? "32-bit RGBA" : "8-bit coverage") +
         ". Made by bitmapfont-export.\n"
         " *\n"
         " * Drawing glyph g with the pen at (pen_x, line_top): its pixels start at\n"
         " * " + id + "_bitmap[g->offset], g->height rows top-down of " + ID + "_ROW_BYTES(g->width)\n"
         " * bytes each, and go at (pen_x + g->x_offset, line_top + g->y_offset); then\n"
         " * pen_x moves by g->x_advance. Lines are " + ID + "_LINE_HEIGHT apart, the\n"
         " * baseline " + ID + "_BASE below the line top.\n";
    h += mono ? " * A pixel is one bit, 1 set and 0 blank; the leftmost pixel of a row is the\n"
                " * high bit of its first byte, and every row starts on a new byte.\n"
              : rgba ? " * A pixel is four bytes: red, green, blue and alpha (straight, not\n"
                       " * premultiplied); alpha 0 is blank.\n"
                     : " * A pixel is one byte of coverage, 0 blank to 255 full.\n";
    h += " */\n"
         "#ifndef BITMAPFONT_" + ID + "_H\n"
         "#define BITMAPFONT_" + ID + "_H\n"
         "\n"
         "#include <stddef.h>\n"
         "#include <stdint.h>\n"
         "\n"
         "#define " + ID + "_LINE_HEIGHT " + std::to_string(font.common.lineHeight) + "\n"
         "#define " + ID + "_BASE " + std::to_string(font.common.base) + "\n"
         "#define " + ID + "_BITS_PER_PIXEL " + (mono ? "1" : rgba ? "32" : "8") + "\n"
         "#define " + ID + "_ROW_BYTES(width) " + (mono ? "(((width) + 7) / 8)" : rgba ? "((width) * 4)" : "(width)") + "\n"
         "#define " + ID + "_GLYPH_COUNT " + std::to_string(font.chars.size()) + "\n"
         "\n"
         "typedef struct " + id + "_glyph {\n"
         "    uint32_t code_point;\n"
         "    uint32_t offset; /* of the first byte in " + id + "_bitmap */\n"
         "    uint16_t width, height;\n"
         "    int16_t x_offset, y_offset, x_advance;\n"
         "} " + id + "_glyph;\n"
         "\n";

    // The pixels. C has no empty arrays: an empty set gets one unused byte.
    h += "static const uint8_t " + id + "_bitmap[" + std::to_string(total == 0 ? 1 : total) + "] = {\n";
    if (total == 0) h += "    0x00,\n";
    HexWriter hex(h);
    std::vector<uint8_t> row;
    for (size_t i = 0; i < font.chars.size(); ++i) {
        const BmChar& c = font.chars[i];
        if (c.width == 0 || c.height == 0) continue;
        const GlyphBitmap& g = glyphs[i];
        h += "    /* U+" + hexCode(c.id) + " */\n";
        for (int32_t y = 0; y < c.height; ++y) {
            row.assign(static_cast<size_t>(rowBytes(c.width)), 0);
            const int32_t gy = y - padUp;
            if (rgba && gy >= 0 && gy < g.rows) {
                // A coverage glyph among colour ones is white, its coverage as alpha.
                for (int32_t gx = 0; gx < g.width && gx + padLeft < c.width; ++gx) {
                    uint8_t* to = row.data() + static_cast<size_t>(gx + padLeft) * 4;
                    const size_t at = static_cast<size_t>(gy) * static_cast<size_t>(g.width) + static_cast<size_t>(gx);
                    if (!g.rgba.empty()) {
                        std::memcpy(to, g.rgba.data() + at * 4, 4);
                    } else {
                        to[0] = to[1] = to[2] = 255;
                        to[3] = g.coverage[at];
                    }
                }
            } else if (gy >= 0 && gy < g.rows) {
                const uint8_t* src = g.coverage.data() + static_cast<size_t>(gy) * static_cast<size_t>(g.width);
                for (int32_t gx = 0; gx < g.width; ++gx) {
                    const int32_t x = gx + padLeft;
                    if (x >= c.width) break;
                    if (mono) {
                        if (src[gx] >= 128) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    } else {
                        row[static_cast<size_t>(x)] = src[gx];
                    }
                }
            }
            for (uint8_t b : row) hex.byte(b);
        }
        hex.lineEnd();
    }
    h += "};\n\n";

    // The table, by code point.
    h += "static const " + id + "_glyph " + id + "_glyphs[" +
         std::to_string(font.chars.empty() ? 1 : font.chars.size()) + "] = {\n"
         "    /* code point, offset, width, height, x offset, y offset, x advance */\n";
    if (font.chars.empty()) h += "    {0, 0, 0, 0, 0, 0, 0},\n";
    for (size_t i = 0; i < font.chars.size(); ++i) {
        const BmChar& c = font.chars[i];
        h += "    {0x" + hexCode(c.id) + ", " + std::to_string(offsets[i]) + ", " + std::to_string(c.width) + ", " +
             std::to_string(c.height) + ", " + std::to_string(c.xoffset) + ", " + std::to_string(c.yoffset) + ", " +
             std::to_string(c.xadvance) + "},\n";
    }
    h += "};\n"
         "\n"
         "/* The glyph of a code point, or NULL when the font has none. */\n"
         "static inline const " + id + "_glyph *" + id + "_find(uint32_t code_point)\n"
         "{\n"
         "    size_t lo = 0, hi = " + ID + "_GLYPH_COUNT;\n"
         "    while (lo < hi) {\n"
         "        size_t mid = lo + (hi - lo) / 2;\n"
         "        uint32_t c = " + id + "_glyphs[mid].code_point;\n"
         "        if (c == code_point) return &" + id + "_glyphs[mid];\n"
         "        if (c < code_point) lo = mid + 1;\n"
         "        else hi = mid;\n"
         "    }\n"
         "    return NULL;\n"
         "}\n"
         "\n"
         "#endif\n";
    return true;
}
