// The preview picture: text into lines, lines into placed glyphs, glyph
// rectangles cut from their pages and blended onto the picture in text order.
#include "export/preview.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "export/charset.h"

namespace {

// At this limit a square picture takes 16384 * 16384 * 4 bytes, which is 1 GiB.
constexpr int64_t kMaxSide = 16384;

// One drawn character. The position is 64-bit and may be negative or past the picture's edge; the
// blending loop cuts it off there.
struct Placed {
    size_t glyph;  // index into font.chars
    int64_t x, y;  // top left of its rectangle on the picture
};

}  // namespace

// Scans bytes, not code points, and decodes each piece between breaks on its own. Empty text gives
// one empty line, and text ending in a break gives an empty last line.
bool previewLines(const std::string& text, std::vector<std::vector<uint32_t>>& lines, std::string& error) {
    std::vector<uint32_t> all;
    if (!decodeUtf8Chars(text, all, error)) return false;  // names the byte of the whole text
    std::vector<std::vector<uint32_t>> out(1);
    size_t start = 0;
    // Runs one step past the last byte, so that the end of the text closes the last line just as a
    // break does.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const bool lineFeed = !end && text[i] == '\n';
        const bool escaped = !end && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n';
        if (!end && !lineFeed && !escaped) continue;
        // Line feeds and bytes of ASCII never occur inside a UTF-8 sequence,
        // so each piece is valid on its own.
        decodeUtf8Chars(text.substr(start, i - start), out.back(), error);
        if (end) break;
        out.emplace_back();
        // The escape is two bytes long, so its n is stepped over as well. In ab\ncd written with a
        // backslash, i is 2 at the break, the piece is bytes 0 to 1, and the next one starts at 4.
        if (escaped) ++i;
        start = i + 1;
    }
    // Handed over only here, so a failed decode leaves the caller's lines alone.
    lines = std::move(out);
    return true;
}

bool drawPreview(const BmFont& font, const std::vector<std::vector<uint32_t>>& lines, uint32_t background,
                 const PagePainter& paint, PageImage& picture, std::string& error) {
    std::unordered_map<uint32_t, size_t> byId;
    // emplace keeps the first of several chars with one id; for kernings below, the last amount of
    // a repeated pair counts.
    for (size_t i = 0; i < font.chars.size(); ++i) byId.emplace(font.chars[i].id, i);
    std::unordered_map<uint64_t, int32_t> kerning;
    for (const BmKerning& k : font.kernings) kerning[(static_cast<uint64_t>(k.first) << 32) | k.second] = k.amount;

    // Where every drawn character goes, and how far the lines reach.
    std::vector<Placed> placed;
    int64_t width = 1;
    const int64_t lineHeight = font.common.lineHeight;
    for (size_t n = 0; n < lines.size(); ++n) {
        int64_t pen = 0;
        // Starts afresh on each line, so no kerning reaches across a line break.
        const BmChar* previous = nullptr;
        for (uint32_t code : lines[n]) {
            const auto it = byId.find(code);
            if (it == byId.end()) continue;
            const BmChar& c = font.chars[it->second];
            if (previous != nullptr) {
                const auto k = kerning.find((static_cast<uint64_t>(previous->id) << 32) | c.id);
                // Kerning moves the pen before the glyph is placed, so it shifts this glyph and
                // all that follow on the line.
                if (k != kerning.end()) pen += k->second;
            }
            placed.push_back(Placed{it->second, pen + c.xoffset, static_cast<int64_t>(n) * lineHeight + c.yoffset});
            // With the pen at 10, xoffset -1 and width 8 the rectangle ends at 17; an xadvance of
            // 9 then takes the pen to 19, and the line counts as 19 wide.
            width = std::max(width, pen + c.xoffset + c.width);
            pen += c.xadvance;
            previous = &c;
        }
        width = std::max(width, pen);
        // Later lines can't make the picture acceptable again. The width in the error is then the
        // one reached so far, not necessarily the widest.
        if (width > kMaxSide) break;
    }
    const int64_t height = std::max<int64_t>(1, static_cast<int64_t>(lines.size()) * lineHeight);
    // Checked before any page is painted or the picture's memory is asked for.
    if (width > kMaxSide || height > kMaxSide) {
        error = "the preview picture would be " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, more than " + std::to_string(kMaxSide) + " on a side";
        return false;
    }

    // The rectangles of the drawn characters, cut from their pages, one
    // page in memory at a time.
    std::map<int32_t, std::vector<size_t>> byPage;
    for (const Placed& p : placed) byPage[font.chars[p.glyph].page].push_back(p.glyph);
    std::unordered_map<size_t, std::vector<uint8_t>> sprites;
    for (auto& [page, glyphs] : byPage) {
        // Lives for one turn of the loop, so a page's pixels are freed before the next page is
        // painted.
        PageImage image;
        if (!paint(page, image, error)) return false;
        for (size_t g : glyphs) {
            if (sprites.count(g) != 0) continue;
            const BmChar& c = font.chars[g];
            std::vector<uint8_t>& s = sprites[g];
            // Starts out fully transparent: pixels of a rectangle that lie outside the page are
            // skipped below, keep alpha 0 and leave the picture unchanged when blended.
            s.assign(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4, 0);
            for (int32_t y = 0; y < c.height; ++y) {
                for (int32_t x = 0; x < c.width; ++x) {
                    const int32_t px = c.x + x, py = c.y + y;
                    if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                    const uint8_t* from = image.rgba.get() + (static_cast<size_t>(py) * image.width + px) * 4;
                    std::copy(from, from + 4, s.data() + (static_cast<size_t>(y) * c.width + x) * 4);
                }
            }
        }
    }

    // The picture, and every glyph blended over it in text order.
    picture.width = static_cast<int32_t>(width);
    picture.height = static_cast<int32_t>(height);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    picture.rgba.reset(new uint8_t[pixels * 4]);
    // Bytes in memory order R, G, B, A: 0x336699 becomes 51, 102, 153, 255.
    const uint8_t bg[4] = {static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                           static_cast<uint8_t>(background), 255};
    for (size_t i = 0; i < pixels; ++i) std::copy(bg, bg + 4, picture.rgba.get() + i * 4);
    for (const Placed& p : placed) {
        const BmChar& c = font.chars[p.glyph];
        const uint8_t* sprite = sprites[p.glyph].data();
        for (int32_t y = 0; y < c.height; ++y) {
            const int64_t py = p.y + y;
            if (py < 0 || py >= height) continue;
            for (int32_t x = 0; x < c.width; ++x) {
                const int64_t px = p.x + x;
                if (px < 0 || px >= width) continue;
                const uint8_t* s = sprite + (static_cast<size_t>(y) * c.width + x) * 4;
                uint8_t* d = picture.rgba.get() + (static_cast<size_t>(py) * static_cast<size_t>(width) + px) * 4;
                const uint32_t a = s[3];
                // The 127 rounds to nearest. Colour 200 at alpha 128 over 100 gives (25600 + 12700
                // + 127) / 255 = 150. Only three channels are written, so the picture's alpha
                // stays 255.
                for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * a + d[k] * (255 - a) + 127) / 255);
            }
        }
    }
    return true;
}

uint32_t chooseBackdrop(int64_t chosen, bool opaquePages, uint32_t pageBackground, uint32_t glyphColour) {
    // Opaque pages bring their background along in every glyph rectangle, so another colour behind
    // them would show the rectangles as boxes.
    if (opaquePages) return pageBackground & 0xFFFFFFu;
    if (chosen >= 0) return static_cast<uint32_t>(chosen) & 0xFFFFFFu;
    const uint32_t r = (glyphColour >> 16) & 0xFF, g = (glyphColour >> 8) & 0xFF, b = glyphColour & 0xFF;
    // The weights in ten-thousandths, so that the threshold is exact.
    const uint32_t luma = 2126 * r + 7152 * g + 722 * b;
    // Grey 0x808080 gives exactly 1280000 and counts as light. Pure green gives 1823760, light;
    // pure red 542130, dark. The largest sum, 2550000, fits easily in 32 bits.
    return luma >= 128u * 10000u ? 0x202020u : 0xFFFFFFu;
}
