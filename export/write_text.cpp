// The text descriptor: one tag per line, key=value pairs separated by spaces.
#include <string>

#include "export/bmfont_model.h"

namespace {

// The text form has no escapes: a double quote or a line end in a string
// would end the value or the tag, so those become a single quote / space.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? '\'' : (c == '\n' || c == '\r') ? ' ' : c;
    return out + "\"";
}

void pair(std::string& out, const char* key, int64_t value) {
    out += ' ';
    out += key;
    out += '=';
    out += std::to_string(value);
}

}  // namespace

std::string writeBmfontText(const BmFont& font) {
    const BmInfo& i = font.info;
    const BmCommon& c = font.common;
    std::string out = "info face=" + quoted(i.face);
    pair(out, "size", i.size);
    pair(out, "bold", i.bold);
    pair(out, "italic", i.italic);
    out += " charset=\"\"";
    pair(out, "unicode", i.unicode);
    pair(out, "stretchH", i.stretchH);
    pair(out, "smooth", i.smooth);
    pair(out, "aa", i.aa);
    out += " padding=" + std::to_string(i.padding[0]) + "," + std::to_string(i.padding[1]) + "," +
           std::to_string(i.padding[2]) + "," + std::to_string(i.padding[3]);
    out += " spacing=" + std::to_string(i.spacing[0]) + "," + std::to_string(i.spacing[1]);
    pair(out, "outline", i.outline);
    out += "\ncommon";
    pair(out, "lineHeight", c.lineHeight);
    pair(out, "base", c.base);
    pair(out, "scaleW", c.scaleW);
    pair(out, "scaleH", c.scaleH);
    pair(out, "pages", c.pages);
    pair(out, "packed", c.packed);
    pair(out, "alphaChnl", c.alphaChnl);
    pair(out, "redChnl", c.redChnl);
    pair(out, "greenChnl", c.greenChnl);
    pair(out, "blueChnl", c.blueChnl);
    out += '\n';
    for (size_t p = 0; p < font.pageFiles.size(); ++p) {
        out += "page id=" + std::to_string(p) + " file=" + quoted(font.pageFiles[p]) + "\n";
    }
    out += "chars count=" + std::to_string(font.chars.size()) + "\n";
    for (const BmChar& ch : font.chars) {
        out += "char";
        pair(out, "id", ch.id);
        pair(out, "x", ch.x);
        pair(out, "y", ch.y);
        pair(out, "width", ch.width);
        pair(out, "height", ch.height);
        pair(out, "xoffset", ch.xoffset);
        pair(out, "yoffset", ch.yoffset);
        pair(out, "xadvance", ch.xadvance);
        pair(out, "page", ch.page);
        pair(out, "chnl", ch.chnl);
        out += '\n';
    }
    if (!font.kernings.empty()) {
        out += "kernings count=" + std::to_string(font.kernings.size()) + "\n";
        for (const BmKerning& k : font.kernings) {
            out += "kerning";
            pair(out, "first", k.first);
            pair(out, "second", k.second);
            pair(out, "amount", k.amount);
            out += '\n';
        }
    }
    return out;
}
