// The exporter's stages on a font FreeType opens from the input bytes:
// settings from the first bytes, then check, render, pack, paint, encode
// and describe, checking what each stage promises.
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/glyph_looks.h"
#include "export/glyphs.h"
#include "export/packing.h"
#include "export/pages.h"
#include "tests/fuzz/fuzz_support.h"

// Settings bytes: pixel size, first code (two bytes), count, padding (its
// higher bits: the rendering mode and a distance field's spread), spacing,
// page side (0 = automatic; its high bit: an outline, a blurred shadow and,
// for odd first codes, a gradient); the face follows.
constexpr size_t kSettingsBytes = 7;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes) return 0;
    FuzzBytes in(data, size);
    GlyphSizing sizing;
    sizing.pixels = 1 + in.u8() % 48;
    const uint32_t first = in.u16();
    const uint32_t count = in.u8() % 48;
    const uint8_t padByte = in.u8();
    const int32_t pad = padByte % 4, gap = in.u8() % 4;
    const uint8_t sideByte = in.u8();
    const int32_t side = sideByte % 128;
    GlyphLooks looks;
    if ((sideByte & 0x80) != 0) {
        looks.outline = 1 + pad;
        looks.shadow = true;
        looks.shadowDx = 1;
        looks.shadowDy = -2;
        looks.shadowBlur = gap;
        looks.gradient = (first & 1) != 0;
        looks.gradientTop = 0xFF000080;
        looks.lineBottom = sizing.pixels;
        sizing.looks = &looks;
    }
    sizing.mode = static_cast<GlyphMode>((padByte >> 2) % 5);
    sizing.field.range = 1 + (padByte >> 4) % 8;
    const std::vector<FontBytes> fonts = {{"input", in.rest()}};
    looks.base = sizing.pixels * 3 / 4;

    FaceMetrics metrics;
    std::string error;
    if (!checkFonts(fonts, sizing, metrics, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    sizing.colourFonts = metrics.colour;
    std::vector<uint32_t> codes;
    for (uint32_t c = first; c < first + count; ++c) codes.push_back(c);
    std::vector<GlyphBitmap> glyphs;
    std::vector<uint32_t> missing;
    std::vector<std::string> refused;  // glyphs FreeType will not render, left out of both lists
    const int32_t workers = (padByte & 0x80) != 0 ? 2 : 1;
    if (!renderGlyphs(fonts, sizing, codes, workers, nullptr, glyphs, missing, error, nullptr, &refused)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(glyphs.size() + missing.size() + refused.size() == codes.size());

    std::vector<PackBox> boxes;
    for (const GlyphBitmap& g : glyphs) {
        const size_t pixels = static_cast<size_t>(g.width) * static_cast<size_t>(g.rows);
        FUZZ_CHECK(g.rgba.empty() ? g.coverage.size() == pixels : g.coverage.empty() && g.rgba.size() == pixels * 4);
        boxes.push_back({g.width + 2 * pad, g.rows + 2 * pad});
    }
    PageRule rule;
    rule.width = rule.height = side;
    rule.maxWidth = rule.maxHeight = 256;
    rule.gapX = rule.gapY = gap;
    PageLayout layout;
    size_t tooLarge = 0;
    if (!layoutPages(boxes, rule, layout, tooLarge)) {
        FUZZ_CHECK(tooLarge < boxes.size());
        return 0;
    }
    const int32_t padding[4] = {pad, pad, pad, pad};
    BmFont font;
    font.info.face = metrics.family;
    for (int32_t p = 0; p < layout.pages; ++p) {
        PageImage image;
        FUZZ_CHECK(paintPage(layout, p, glyphs, padding, PageStyle{0xFFFFFF, (p & 1) != 0, 0x102030}, 1 + p % 2, image));
        std::string png;
        FUZZ_CHECK(encodePng(image, 1 + p % 2, png, error));
        font.pageFiles.push_back("p_" + std::to_string(p % 10) + ".png");
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        BmChar c;
        c.id = glyphs[i].code;
        c.x = layout.spots[i].x;
        c.y = layout.spots[i].y;
        c.width = boxes[i].width;
        c.height = boxes[i].height;
        c.xoffset = glyphs[i].left - pad;
        c.yoffset = metrics.base - glyphs[i].top - pad;
        c.xadvance = static_cast<int32_t>((glyphs[i].advance + 32) >> 6);
        c.page = layout.spots[i].page;
        font.chars.push_back(c);
    }
    FUZZ_CHECK(!writeBmfontText(font).empty() && !writeBmfontXml(font).empty() && !writeBmfontJson(font).empty());
    std::string bytes;
    writeBmfontBinary(font, bytes, error);
    return 0;
}
