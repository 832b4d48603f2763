// The binary descriptor, version 3: "BMF", 3, then typed blocks, all
// numbers little-endian.
#include <string>

#include "export/bmfont_model.h"

namespace {

// Serialises a font into the binary descriptor. Each block's payload is first built in a string of
// its own by the little-endian writers, because block has to put the payload's length in front of
// it. The writers keep just the low bits of what they get, so the range checks come before the
// first write. bytes is cleared at the start and filled at the end, which leaves it empty after a
// failure.
void u8(std::string& b, uint32_t v) { b += static_cast<char>(v & 0xFF); }
void u16(std::string& b, uint32_t v) {
    u8(b, v);
    u8(b, v >> 8);
}
void u32(std::string& b, uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

// The length counts the payload alone, without the type byte and the four length bytes.
void block(std::string& out, int type, const std::string& data) {
    u8(out, static_cast<uint32_t>(type));
    u32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

// Taking int64_t lets signed and unsigned 32-bit values be compared without wrapping: -1 stays -1
// and is refused.
bool inU8(int64_t v) { return v >= 0 && v <= 0xFF; }
bool inU16(int64_t v) { return v >= 0 && v <= 0xFFFF; }
bool inI16(int64_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

bool writeBmfontBinary(const BmFont& font, std::string& bytes, std::string& error) {
    const BmInfo& i = font.info;
    const BmCommon& c = font.common;
    bytes.clear();
    if (!font.distanceField.fieldType.empty()) {
        error = "the binary form has no block to declare a distance field: use txt, xml or json";
        return false;
    }
    bool fits = inI16(i.size) && inU16(i.stretchH) && inU8(i.aa) && inU8(i.outline) &&
                inU16(c.lineHeight) && inU16(c.base) && inU16(c.scaleW) && inU16(c.scaleH) &&
                inU16(c.pages);
    for (int32_t v : i.padding) fits = fits && inU8(v);
    for (int32_t v : i.spacing) fits = fits && inU8(v);
    // The page index is written as one byte, so 255 is the highest; this is where the 256 pages in
    // the error text come from, though the page count itself has 16 bits.
    for (const BmChar& ch : font.chars) {
        fits = fits && inU16(ch.x) && inU16(ch.y) && inU16(ch.width) && inU16(ch.height) &&
               inI16(ch.xoffset) && inI16(ch.yoffset) && inI16(ch.xadvance) && inU8(ch.page) &&
               inU8(ch.chnl);
    }
    for (const BmKerning& k : font.kernings) fits = fits && inI16(k.amount);
    if (!fits) {
        error = "a value does not fit the binary descriptor's fields (16-bit sizes, at most 256 pages)";
        return false;
    }
    // Names of one length let a reader find page n by multiplying: names of 7 characters take 8
    // bytes with their NUL, so page 2 starts at byte 16. Without pages the loop does not run and
    // pageFiles[0] is not touched.
    for (const std::string& name : font.pageFiles) {
        if (name.size() != font.pageFiles[0].size()) {
            error = "the binary descriptor needs page file names of one length";
            return false;
        }
    }

    std::string info;
    u16(info, static_cast<uint32_t>(i.size));
    // Bits count from the high bit, as readers take them.
    u8(info, (i.smooth ? 0x80u : 0) | (i.unicode ? 0x40u : 0) | (i.italic ? 0x20u : 0) |
                 (i.bold ? 0x10u : 0));
    u8(info, 0);  // charset: none when unicode
    u16(info, static_cast<uint32_t>(i.stretchH));
    u8(info, static_cast<uint32_t>(i.aa));
    for (int32_t v : i.padding) u8(info, static_cast<uint32_t>(v));
    for (int32_t v : i.spacing) u8(info, static_cast<uint32_t>(v));
    u8(info, static_cast<uint32_t>(i.outline));
    // The name ends at its NUL, so a face holding one inside is cut there; otherwise the rest
    // would follow as stray bytes in the block.
    info += i.face.substr(0, i.face.find('\0'));
    info += '\0';

    std::string common;
    for (int32_t v : {c.lineHeight, c.base, c.scaleW, c.scaleH, c.pages}) u16(common, static_cast<uint32_t>(v));
    u8(common, c.packed ? 0x01u : 0);
    for (int32_t v : {c.alphaChnl, c.redChnl, c.greenChnl, c.blueChnl}) u8(common, static_cast<uint32_t>(v));

    std::string pages;
    for (const std::string& name : font.pageFiles) {
        pages += name;
        pages += '\0';
    }

    std::string chars;
    // Each record is 20 bytes: 4 for the id, 7 fields of 2, then page and channel. No count is
    // stored; it follows from the block's length, 60 bytes being 3 chars.
    for (const BmChar& ch : font.chars) {
        u32(chars, ch.id);
        for (int32_t v : {ch.x, ch.y, ch.width, ch.height, ch.xoffset, ch.yoffset, ch.xadvance}) {
            // Negative offsets go out as two's complement: -3 becomes 0xFFFD, written FD FF.
            u16(chars, static_cast<uint32_t>(v) & 0xFFFF);
        }
        u8(chars, static_cast<uint32_t>(ch.page));
        u8(chars, static_cast<uint32_t>(ch.chnl));
    }

    bytes = "BMF";
    u8(bytes, 3);
    block(bytes, 1, info);
    block(bytes, 2, common);
    block(bytes, 3, pages);
    block(bytes, 4, chars);
    // A font without pairs gets no kerning block at all, rather than an empty one.
    if (!font.kernings.empty()) {
        std::string kern;
        for (const BmKerning& k : font.kernings) {
            u32(kern, k.first);
            u32(kern, k.second);
            u16(kern, static_cast<uint32_t>(k.amount) & 0xFFFF);
        }
        block(bytes, 5, kern);
    }
    return true;
}
