// C source text helpers.
#include "export/c_text.h"

std::string cIdentifier(const std::string& name) {
    std::string id;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        id += keep ? c : '_';
    }
    if (id.empty() || (id[0] >= '0' && id[0] <= '9')) id.insert(0, "font_");
    return id;
}

std::string upperCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string commentText(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool printable = c >= 0x20 && c <= 0x7E;
        if (!printable) out += '?';
        else if (c == '/' && !out.empty() && out.back() == '*') out += " /";
        else out += c;
    }
    return out;
}

std::string hexCode(uint32_t code) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), digits[code & 15]);
        code >>= 4;
    } while (code != 0);
    while (s.size() < 4) s.insert(s.begin(), '0');
    return s;
}

void HexWriter::byte(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    if (column_ == 0) out_ += "   ";
    const char item[6] = {' ', '0', 'x', digits[b >> 4], digits[b & 15], ','};
    out_.append(item, sizeof item);
    if (++column_ == 16) lineEnd();
}

void HexWriter::lineEnd() {
    if (column_ != 0) out_ += '\n';
    column_ = 0;
}
