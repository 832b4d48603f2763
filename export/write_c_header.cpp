// The C header: pixels as hex bytes, the glyph table, and a binary search.
#include "export/write_c_header.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "export/c_text.h"

namespace {

// Writes a font as C source: comment, macros, pixel array, glyph table and lookup functions. A
// first pass over the chars fixes each glyph's byte offset and the range of every table column;
// layOut turns the ranges into C types and a column order, which structText, columnsText and
// rowText must all share, since the generated initialisers are positional. The pixel pass then has
// to emit exactly the bytes the offsets were counted from. The generated lookups are binary
// searches, so they rely on chars and kernings arriving sorted.
bool fitsInt16(int32_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

// The smallest C type that holds every value from lo to hi, and its size.
struct CType {
    const char* name;
    int bytes;
};
// One negative value makes the whole column signed, which can cost a size: -3..200 needs int16_t,
// as 200 is past int8_t, while 0..200 fits uint8_t. The last case of each branch is not tested, so
// callers must keep values within 32 bits.
CType smallestType(int64_t lo, int64_t hi) {
    if (lo >= 0) return hi <= 0xFF ? CType{"uint8_t", 1} : hi <= 0xFFFF ? CType{"uint16_t", 2} : CType{"uint32_t", 4};
    if (lo >= -128 && hi <= 127) return CType{"int8_t", 1};
    if (lo >= -32768 && hi <= 32767) return CType{"int16_t", 2};
    return CType{"int32_t", 4};
}

// A struct's fields in the smallest types for their values, laid out
// widest first so that no padding falls between them.
struct Field {
    std::string name;
    CType type;
    std::string comment;
    // Starting both ends at 0 never widens a type, as every candidate type holds 0. It also gives
    // a column without values uint8_t, which fits the zeros of the placeholder row.
    int64_t lo = 0, hi = 0;
    void take(int64_t v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};
// Sets each field's type in place and returns the indices in written order, leaving the vector
// itself in its own order. Call it once every value has been taken and before any of the text
// functions.
std::vector<size_t> layOut(std::vector<Field>& fields) {
    std::vector<size_t> order;
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i].type = smallestType(fields[i].lo, fields[i].hi);
        order.push_back(i);
    }
    // Stable, so fields of equal size keep their listed order. With 2-byte code points, 4-byte
    // offsets and 1-byte values for the rest, the order is 1, 0, 2, 3, 4, 5, 6.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return fields[a].type.bytes > fields[b].type.bytes; });
    return order;
}
std::string structText(const std::string& tag, const std::vector<Field>& fields, const std::vector<size_t>& order) {
    std::string s = "typedef struct " + tag + " {\n";
    for (size_t i : order) {
        s += std::string("    ") + fields[i].type.name + " " + fields[i].name + ";" +
             (fields[i].comment.empty() ? "" : " /* " + fields[i].comment + " */") + "\n";
    }
    return s + "} " + tag + ";\n";
}
// One initialiser: values given in the fields' own order, written in the
// laid-out order.
std::string rowText(const std::vector<std::string>& values, const std::vector<size_t>& order) {
    std::string s = "    {";
    // With that order the values 0x41, 300, 9 and so on are written as 300, 0x41, 9, matching the
    // struct's members.
    for (size_t k = 0; k < order.size(); ++k) s += (k == 0 ? "" : ", ") + values[order[k]];
    return s + "},\n";
}
std::string columnsText(const std::vector<Field>& fields, const std::vector<size_t>& order) {
    std::string s = "    /*";
    for (size_t k = 0; k < order.size(); ++k) s += (k == 0 ? " " : ", ") + fields[order[k]].name;
    return s + " */\n";
}

}  // namespace

bool writeCHeader(const BmFont& font, const std::vector<GlyphBitmap>& glyphs, bool mono, const std::string& name,
                  std::string& header, std::string& error, const CHeaderExtras& extras) {
    const std::string id = cIdentifier(name), ID = upperCase(id);
    const int32_t padUp = font.info.padding[0], padLeft = font.info.padding[3];
    // A distance field keeps its bytes (msdf and mtsdf are RGBA glyphs).
    const std::string& field = font.distanceField.fieldType;
    // Colour glyphs and glyphs with looks are four bytes a pixel.
    bool rgba = false;
    // One RGBA glyph switches the whole font to four bytes a pixel, because the header has a
    // single ROW_BYTES macro for all glyphs.
    for (const GlyphBitmap& g : glyphs) rgba = rgba || !g.rgba.empty();
    if (rgba) mono = false;
    // Captures mono and rgba by value, so both must be settled before this line. A width of 9
    // gives 2 bytes in mono, 36 in RGBA and 9 otherwise; the ROW_BYTES macro written below must
    // give the same.
    auto rowBytes = [mono, rgba](int32_t width) { return mono ? (width + 7) / 8 : rgba ? width * 4 : width; };

    // Offsets of each glyph's pixels, and the table's value ranges.
    std::vector<uint64_t> offsets;
    // Summed in 64 bits so that a sum past 4 GB is seen by the check below instead of wrapping
    // round.
    uint64_t total = 0;
    for (const BmChar& c : font.chars) {
        if (c.width > 0xFFFF || c.height > 0xFFFF || !fitsInt16(c.xoffset) || !fitsInt16(c.yoffset) ||
            !fitsInt16(c.xadvance)) {
            error = "U+" + hexCode(c.id) + ": its size or offsets do not fit the C header's 16-bit fields";
            return false;
        }
        // The offset is the total before this glyph is added. A glyph without area adds nothing
        // and shares its offset with the next one.
        offsets.push_back(total);
        total += static_cast<uint64_t>(rowBytes(c.width)) * static_cast<uint64_t>(c.height);
    }
    if (total > std::numeric_limits<uint32_t>::max()) {
        error = "the glyph pixels come to " + std::to_string(total) + " bytes, more than a C header's 32-bit offsets reach";
        return false;
    }

    // The table's fields: code point, offset, width, height, x offset,
    // y offset, x advance.
    std::vector<Field> fields = {{"code_point", {}, "", 0, 0},
                                 {"offset", {}, "of the first byte in " + id + "_bitmap", 0, 0},
                                 {"width", {}, "", 0, 0},
                                 {"height", {}, "", 0, 0},
                                 {"x_offset", {}, "", 0, 0},
                                 {"y_offset", {}, "", 0, 0},
                                 {"x_advance", {}, "", 0, 0}};
    for (size_t i = 0; i < font.chars.size(); ++i) {
        const BmChar& c = font.chars[i];
        // The order must match the fields list above and the values given to rowText for the
        // table; a swap would size one column by another's range.
        const int64_t values[] = {c.id, static_cast<int64_t>(offsets[i]), c.width, c.height, c.xoffset, c.yoffset, c.xadvance};
        for (size_t f = 0; f < fields.size(); ++f) fields[f].take(values[f]);
    }
    const std::vector<size_t> order = layOut(fields);
    // The leading space belongs to the attribute, so the declarators below read properly with or
    // without one.
    const std::string attribute = extras.attribute.empty() ? "" : " " + extras.attribute;

    std::string& h = header;
    // All failing returns lie above this line, so header keeps its old text when the call fails.
    h.clear();
    // An estimate to avoid regrowing: six characters for each pixel byte, 64 for each glyph's row
    // and comment, 4096 for the fixed text. The string still grows if that falls short.
    h.reserve(static_cast<size_t>(total) * 6 + font.chars.size() * 64 + 4096);
    h += "/* " + id + ": " + commentText(font.info.face) + ", " + std::to_string(font.info.size) +
         " pixels per em, " + std::to_string(font.chars.size()) + " glyphs, " +
         (mono ? "1 bit per pixel" : !field.empty() ? field + " distance field" : rgba ? "32-bit RGBA" : "8-bit coverage") +
         ". Made by bitmapfont-export.\n"
         " *\n"
         " * Drawing glyph g with the pen at (pen_x, line_top): its pixels start at\n"
         " * " + id + "_bitmap[g->offset], g->height rows top-down of " + ID + "_ROW_BYTES(g->width)\n"
         " * bytes each, and go at (pen_x + g->x_offset, line_top + g->y_offset); then\n"
         " * pen_x moves by g->x_advance. Lines are " + ID + "_LINE_HEIGHT apart, the\n"
         " * baseline " + ID + "_BASE below the line top.\n";
    if (!field.empty()) {
        // By the formula given to the reader, a range of 8 puts a point 2 pixels inside at 127.5 +
        // 255 * 2 / 8 = 191.25.
        h += std::string(rgba ? " * A pixel is four bytes R, G, B, A; the median of R, G and B is the distance"
                              : " * A pixel is one byte of signed distance") +
             (field == "mtsdf" ? " and A the true\n * distance" : "") +
             ":\n * 127.5 + 255 * distance / " + ID + "_DISTANCE_RANGE, inside positive, the outline at 127.5.\n";
    } else {
        h += mono ? " * A pixel is one bit, 1 set and 0 blank; the leftmost pixel of a row is the\n"
                    " * high bit of its first byte, and every row starts on a new byte.\n"
                  : rgba ? " * A pixel is four bytes: red, green, blue and alpha (straight, not\n"
                           " * premultiplied); alpha 0 is blank.\n"
                         : " * A pixel is one byte of coverage, 0 blank to 255 full.\n";
    }
    h += " * The table's fields have the smallest types that hold this font's values.\n";
    if (extras.kerning) {
        h += " * " + id + "_kerning(first, second) gives the pixels to add to the pen's move\n"
             " * after first when second follows it (0 for pairs the font does not kern).\n";
    }
    if (!attribute.empty()) {
        h += " * The arrays carry" + commentText(attribute) + "; where that puts them out of the\n"
             " * data space (AVR's PROGMEM), read them with that platform's accessors rather\n"
             " * than through the lookup functions here.\n";
    }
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
         "#define " + ID + "_ROW_BYTES(width) " + (mono ? "(((width) + 7) / 8)" : rgba ? "((width) * 4)" : "(width)") + "\n" +
         (field.empty() ? std::string() : "#define " + ID + "_DISTANCE_RANGE " + std::to_string(font.distanceField.distanceRange) + "\n") +
         "#define " + ID + "_GLYPH_COUNT " + std::to_string(font.chars.size()) + "\n"
         "\n"
         + structText(id + "_glyph", fields, order) +
         "\n";

    // The pixels. C has no empty arrays: an empty set gets one unused byte.
    h += "static const uint8_t " + id + "_bitmap[" + std::to_string(total == 0 ? 1 : total) + "]" + attribute + " = {\n";
    // total can be 0 for a font that has chars, when none of them has any area; the glyph table is
    // then still a full one.
    if (total == 0) h += "    0x00,\n";
    HexWriter hex(h);
    std::vector<uint8_t> row;
    for (size_t i = 0; i < font.chars.size(); ++i) {
        const BmChar& c = font.chars[i];
        // Skipping is in step with the offsets, since these glyphs were counted as 0 bytes.
        if (c.width == 0 || c.height == 0) continue;
        const GlyphBitmap& g = glyphs[i];
        h += "    /* U+" + hexCode(c.id) + " */\n";
        for (int32_t y = 0; y < c.height; ++y) {
            // Starts every row blank at its full length. Padding, and rows or columns the bitmap
            // does not cover, therefore come out as zeros and still take the bytes the offsets
            // count on.
            row.assign(static_cast<size_t>(rowBytes(c.width)), 0);
            // Turns a row of the padded rectangle into a row of the bitmap: with padUp 2, rows 0
            // and 1 give -2 and -1 and stay blank, and row 2 reads bitmap row 0.
            const int32_t gy = y - padUp;
            // When an RGBA font's row lies outside the bitmap, the else branch fails on the same
            // gy test, so the one-byte code there never runs for RGBA.
            if (rgba && gy >= 0 && gy < g.rows) {
                // A coverage glyph among colour ones is white, its coverage as alpha.
                for (int32_t gx = 0; gx < g.width && gx + padLeft < c.width; ++gx) {
                    uint8_t* to = row.data() + static_cast<size_t>(gx + padLeft) * 4;
                    // Counts pixels, not bytes: coverage is read at this index, rgba at four times
                    // it.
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
                        // Column 10 sets mask 0x20 in byte 1: 10 / 8 is 1, and 0x80 shifted right
                        // by 10 % 8 = 2 is 0x20.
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
         std::to_string(font.chars.empty() ? 1 : font.chars.size()) + "]" + attribute + " = {\n" +
         columnsText(fields, order);
    // Only there to keep the array from being empty. GLYPH_COUNT stays 0, so the lookup never
    // reads it. It needs one zero for each of the seven fields.
    if (font.chars.empty()) h += "    {0, 0, 0, 0, 0, 0, 0},\n";
    for (size_t i = 0; i < font.chars.size(); ++i) {
        const BmChar& c = font.chars[i];
        h += rowText({"0x" + hexCode(c.id), std::to_string(offsets[i]), std::to_string(c.width), std::to_string(c.height),
                      std::to_string(c.xoffset), std::to_string(c.yoffset), std::to_string(c.xadvance)},
                     order);
    }
    // The search keeps the half-open range lo..hi. For 0x43 among 0x41, 0x42, 0x44 it tries index
    // 1, moves lo to 2, tries index 2, sets hi to 2 and ends with NULL. c is a uint32_t because
    // the column itself may be narrower than the code point asked for.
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
         "\n";
    if (extras.kerning) {
        // The pairs, sorted by first then second, in their smallest types.
        std::vector<Field> pair = {{"first", {}, "", 0, 0}, {"second", {}, "", 0, 0}, {"amount", {}, "pixels", 0, 0}};
        for (const BmKerning& k : font.kernings) {
            pair[0].take(k.first);
            pair[1].take(k.second);
            pair[2].take(k.amount);
        }
        // Pairs get a column order of their own; the glyph table's order has seven entries and
        // would index past these three fields.
        const std::vector<size_t> pairOrder = layOut(pair);
        const size_t n = font.kernings.size();
        // The count is the true number of pairs, while the array below has at least one element,
        // so a font without pairs compiles and its lookup returns 0.
        h += "#define " + ID + "_KERNING_COUNT " + std::to_string(n) + "\n"
             "\n" + structText(id + "_kerning_pair", pair, pairOrder) +
             "\n"
             "static const " + id + "_kerning_pair " + id + "_kernings[" + std::to_string(n == 0 ? 1 : n) + "]" +
             attribute + " = {\n" + columnsText(pair, pairOrder);
        if (n == 0) h += "    {0, 0, 0},\n";
        for (const BmKerning& k : font.kernings) {
            h += rowText({"0x" + hexCode(k.first), "0x" + hexCode(k.second), std::to_string(k.amount)}, pairOrder);
        }
        // Pairs compare by first, then by second only when first is equal, so font.kernings must
        // be sorted the same way. Looking for (0x41, 0x56), the pair (0x41, 0x54) sends the search
        // up and (0x42, 0x20) sends it down.
        h += "};\n"
             "\n"
             "/* The kerning of a pair in pixels, 0 for a pair the font does not kern. */\n"
             "static inline int " + id + "_kerning(uint32_t first, uint32_t second)\n"
             "{\n"
             "    size_t lo = 0, hi = " + ID + "_KERNING_COUNT;\n"
             "    while (lo < hi) {\n"
             "        size_t mid = lo + (hi - lo) / 2;\n"
             "        uint32_t f = " + id + "_kernings[mid].first, s = " + id + "_kernings[mid].second;\n"
             "        if (f == first && s == second) return " + id + "_kernings[mid].amount;\n"
             "        if (f < first || (f == first && s < second)) lo = mid + 1;\n"
             "        else hi = mid;\n"
             "    }\n"
             "    return 0;\n"
             "}\n"
             "\n";
    }
    h += "#endif\n";
    return true;
}
