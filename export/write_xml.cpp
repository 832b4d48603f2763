// The XML descriptor: <font> with info, common, pages, chars and kernings,
// the same attribute names and values as the text form.
#include <string>

#include "export/bmfont_model.h"

namespace {

// Each input character is replaced once and the output is not scanned again, so the ampersand of a
// new entity is not escaped twice. Other bytes, UTF-8 included, pass through unchanged.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// Adds the quotes but does no escaping, so free text must go through escaped first; a raw quote
// would end the attribute early.
void attr(std::string& out, const char* key, const std::string& value) {
    out += ' ';
    out += key;
    out += "=\"" + value + "\"";
}
// Digits and a minus sign need no escaping.
void attr(std::string& out, const char* key, int64_t value) { attr(out, key, std::to_string(value)); }

}  // namespace

std::string writeBmfontXml(const BmFont& font) {
    const BmInfo& i = font.info;
    const BmCommon& c = font.common;
    // The info tag stays open while attributes are appended and is closed just before common
    // begins.
    std::string out = "<?xml version=\"1.0\"?>\n<font>\n  <info";
    attr(out, "face", escaped(i.face));
    attr(out, "size", i.size);
    attr(out, "bold", i.bold);
    attr(out, "italic", i.italic);
    // An empty string still writes the attribute, as charset="".
    attr(out, "charset", std::string());
    attr(out, "unicode", i.unicode);
    attr(out, "stretchH", i.stretchH);
    attr(out, "smooth", i.smooth);
    attr(out, "aa", i.aa);
    attr(out, "padding", std::to_string(i.padding[0]) + "," + std::to_string(i.padding[1]) + "," +
                             std::to_string(i.padding[2]) + "," + std::to_string(i.padding[3]));
    attr(out, "spacing", std::to_string(i.spacing[0]) + "," + std::to_string(i.spacing[1]));
    attr(out, "outline", i.outline);
    out += "/>\n  <common";
    commonFields(c, [&](const char* key, int64_t value) { attr(out, key, value); });
    out += "/>\n";
    // Without a field type the element is left out altogether, not written empty.
    if (!font.distanceField.fieldType.empty()) {
        out += "  <distanceField";
        attr(out, "fieldType", escaped(font.distanceField.fieldType));
        attr(out, "distanceRange", font.distanceField.distanceRange);
        out += "/>\n";
    }
    out += "  <pages>\n";
    for (size_t p = 0; p < font.pageFiles.size(); ++p) {
        out += "    <page";
        // The id is the file's position in pageFiles, counted from 0.
        attr(out, "id", static_cast<int64_t>(p));
        attr(out, "file", escaped(font.pageFiles[p]));
        out += "/>\n";
    }
    // The chars element is written even for a font without characters, with count 0.
    out += "  </pages>\n  <chars count=\"" + std::to_string(font.chars.size()) + "\">\n";
    for (const BmChar& ch : font.chars) {
        out += "    <char";
        charFields(ch, [&](const char* key, int64_t value) { attr(out, key, value); });
        out += "/>\n";
    }
    out += "  </chars>\n";
    // Unlike chars, the kernings element is left out when there are none.
    if (!font.kernings.empty()) {
        out += "  <kernings count=\"" + std::to_string(font.kernings.size()) + "\">\n";
        for (const BmKerning& k : font.kernings) {
            out += "    <kerning";
            kerningFields(k, [&](const char* key, int64_t value) { attr(out, key, value); });
            out += "/>\n";
        }
        out += "  </kernings>\n";
    }
    return out + "</font>\n";
}
