// The JSON descriptor: the object web loaders build from the text form
// (pages, chars, info with padding/spacing as arrays, common, kernings).
#include <cstdio>
#include <string>

#include "export/bmfont_model.h"

namespace {

// Bytes of the face name are passed through as UTF-8; control characters
// and the two JSON specials are escaped.
std::string jsonString(const std::string& s) {
    // The opening and closing quotes are part of the result, so callers insert it as a finished
    // JSON value.
    std::string out = "\"";
    // Reading bytes as unsigned keeps UTF-8 bytes of 0x80 and up out of the control-character
    // branch where plain char is signed.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The value goes in raw: strings must have been through jsonString, arrays must be complete. The
// caller's flag keeps the comma off an object's first field and is cleared here, so each new
// object needs it true again.
void field(std::string& out, bool& first, const char* key, const std::string& value) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":" + value;
}
void field(std::string& out, bool& first, const char* key, int64_t value) {
    field(out, first, key, std::to_string(value));
}

}  // namespace

std::string writeBmfontJson(const BmFont& font) {
    const BmInfo& i = font.info;
    const BmCommon& c = font.common;
    std::string out = "{\"pages\":[";
    for (size_t p = 0; p < font.pageFiles.size(); ++p) {
        if (p > 0) out += ',';
        out += jsonString(font.pageFiles[p]);
    }
    out += "],\n\"chars\":[";
    for (size_t n = 0; n < font.chars.size(); ++n) {
        const BmChar& ch = font.chars[n];
        out += n > 0 ? ",\n{" : "\n{";
        bool first = true;
        charFields(ch, [&](const char* key, int64_t value) { field(out, first, key, value); });
        out += '}';
    }
    out += "],\n\"info\":{";
    bool first = true;
    field(out, first, "face", jsonString(i.face));
    field(out, first, "size", i.size);
    field(out, first, "bold", i.bold);
    field(out, first, "italic", i.italic);
    // The value brings its own two quotes because field adds none around values.
    field(out, first, "charset", std::string("\"\""));
    field(out, first, "unicode", i.unicode);
    field(out, first, "stretchH", i.stretchH);
    field(out, first, "smooth", i.smooth);
    field(out, first, "aa", i.aa);
    field(out, first, "padding",
          "[" + std::to_string(i.padding[0]) + "," + std::to_string(i.padding[1]) + "," +
              std::to_string(i.padding[2]) + "," + std::to_string(i.padding[3]) + "]");
    field(out, first, "spacing", "[" + std::to_string(i.spacing[0]) + "," + std::to_string(i.spacing[1]) + "]");
    field(out, first, "outline", i.outline);
    out += "},\n\"common\":{";
    // The flag is reused for the next object; left false, it would put a comma straight after the
    // opening brace.
    first = true;
    commonFields(c, [&](const char* key, int64_t value) { field(out, first, key, value); });
    if (!font.distanceField.fieldType.empty()) {
        // This closes common, and the brace written before kernings then closes distanceField.
        // Without a field type that same later brace closes common.
        out += "},\n\"distanceField\":{";
        first = true;
        field(out, first, "fieldType", jsonString(font.distanceField.fieldType));
        field(out, first, "distanceRange", font.distanceField.distanceRange);
    }
    out += "},\n\"kernings\":[";
    // With no kernings the array is still written, as [].
    for (size_t n = 0; n < font.kernings.size(); ++n) {
        const BmKerning& k = font.kernings[n];
        out += n > 0 ? ",{" : "{";
        bool f = true;
        kerningFields(k, [&](const char* key, int64_t value) { field(out, f, key, value); });
        out += '}';
    }
    return out + "]}\n";
}
