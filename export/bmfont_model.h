// One in-memory description of a bitmap font in the BMFont layout, and the
// four writers that turn it into descriptor bytes (text, XML, binary, JSON).
// Each writer is a pure function of the model: nothing in them renders or
// packs, so the four encodings always carry the same fields.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BmInfo {
    std::string face;          // family name (bytes as the font gives them)
    int32_t size = 0;          // pixels per em
    int32_t bold = 0, italic = 0;
    int32_t unicode = 1;       // ids are code points; charset is then ""
    int32_t stretchH = 100;
    int32_t smooth = 1, aa = 1;
    int32_t padding[4] = {0, 0, 0, 0};  // up, right, down, left
    int32_t spacing[2] = {1, 1};        // horizontal, vertical
    int32_t outline = 0;
};

struct BmCommon {
    int32_t lineHeight = 0, base = 0;
    int32_t scaleW = 0, scaleH = 0;    // every page has this size
    int32_t pages = 0;
    int32_t packed = 0;
    // Per channel: 0 glyph, 1 outline, 2 both, 3 zero, 4 one.
    int32_t alphaChnl = 0, redChnl = 4, greenChnl = 4, blueChnl = 4;
};

struct BmChar {
    uint32_t id = 0;                    // code point
    int32_t x = 0, y = 0, width = 0, height = 0;  // rectangle on its page, padding included
    int32_t xoffset = 0, yoffset = 0, xadvance = 0;
    int32_t page = 0, chnl = 15;
};

struct BmKerning {
    uint32_t first = 0, second = 0;
    int32_t amount = 0;
};

// A distance field font's declaration, as web engines read it: fieldType
// "sdf", "msdf" or "mtsdf", and the total distance range in pixels. An
// empty type: not a distance field (nothing is written).
struct BmDistanceField {
    std::string fieldType;
    int32_t distanceRange = 0;
};

struct BmFont {
    BmInfo info;
    BmCommon common;
    BmDistanceField distanceField;
    std::vector<std::string> pageFiles;  // file names relative to the descriptor
    std::vector<BmChar> chars;           // in ascending id order
    std::vector<BmKerning> kernings;
};

// The numeric fields of a common, char or kerning tag, in the order every
// encoding writes them: f(name, value) for each. The text, XML and JSON
// writers share these lists, so their fields cannot drift apart.
template <class F> void commonFields(const BmCommon& c, F&& f) {
    f("lineHeight", c.lineHeight);
    f("base", c.base);
    f("scaleW", c.scaleW);
    f("scaleH", c.scaleH);
    f("pages", c.pages);
    f("packed", c.packed);
    f("alphaChnl", c.alphaChnl);
    f("redChnl", c.redChnl);
    f("greenChnl", c.greenChnl);
    f("blueChnl", c.blueChnl);
}
template <class F> void charFields(const BmChar& ch, F&& f) {
    f("id", static_cast<int64_t>(ch.id));
    f("x", ch.x);
    f("y", ch.y);
    f("width", ch.width);
    f("height", ch.height);
    f("xoffset", ch.xoffset);
    f("yoffset", ch.yoffset);
    f("xadvance", ch.xadvance);
    f("page", ch.page);
    f("chnl", ch.chnl);
}
template <class F> void kerningFields(const BmKerning& k, F&& f) {
    f("first", static_cast<int64_t>(k.first));
    f("second", static_cast<int64_t>(k.second));
    f("amount", k.amount);
}

std::string writeBmfontText(const BmFont& font);
// The text form: one tag per line, key=value pairs, "\n" line ends.

std::string writeBmfontXml(const BmFont& font);
// The XML form, <font> root, attributes as in the text form.

std::string writeBmfontJson(const BmFont& font);
// The JSON object web loaders build from the text form.

bool writeBmfontBinary(const BmFont& font, std::string& bytes, std::string& error);
// The binary form, version 3, little-endian. Every page name must have the
// same length and the values must fit their fields (page < 256, 16-bit
// sizes); false with error set otherwise, and for a distance field font,
// which the binary form has no block to declare.
