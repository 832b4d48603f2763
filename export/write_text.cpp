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
    commonFields(c, [&](const char* key, int64_t value) { pair(out, key, value); });
    out += '\n';
    if (!font.distanceField.fieldType.empty()) {
        // Quoted, as every string of the text form is: readers take an
        // unquoted word for a number.
        out += "distanceField fieldType=" + quoted(font.distanceField.fieldType);
        pair(out, "distanceRange", font.distanceField.distanceRange);
        out += '\n';
    }
    for (size_t p = 0; p < font.pageFiles.size(); ++p) {
        out += "page id=" + std::to_string(p) + " file=" + quoted(font.pageFiles[p]) + "\n";
    }
    out += "chars count=" + std::to_string(font.chars.size()) + "\n";
    for (const BmChar& ch : font.chars) {
        out += "char";
        charFields(ch, [&](const char* key, int64_t value) { pair(out, key, value); });
        out += '\n';
    }
    if (!font.kernings.empty()) {
        out += "kernings count=" + std::to_string(font.kernings.size()) + "\n";
        for (const BmKerning& k : font.kernings) {
            out += "kerning";
            kerningFields(k, [&](const char* key, int64_t value) { pair(out, key, value); });
            out += '\n';
        }
    }
    return out;
}
