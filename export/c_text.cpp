// C source text helpers.
#include "export/c_text.h"

#include <algorithm>
#include <iterator>

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores, and different names can
// meet: "a-b" and "a b" both give "a_b". An empty name gives "font_".
std::string cIdentifier(const std::string& name) {
    std::string id;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        id += keep ? c : '_';
    }
    if (id.empty() || (id[0] >= '0' && id[0] <= '9')) id.insert(0, "font_");
    return id;
}

std::string cVariableName(const std::string& name) {
    // C99's keywords and C++'s, sorted: the font's header is included from
    // both (Arduino sketches are C++).
    static const char* const kKeywords[] = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char16_t", "char32_t", "char8_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
        "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
        "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
        "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    };
    std::string id = cIdentifier(name);
    // The binary search needs the list in byte order, where digits and '_' come before small
    // letters: "char8_t" follows "char32_t", and "const_cast" precedes "consteval". A new keyword
    // put in the wrong place could be missed. Case counts, so "Default" passes unchanged.
    const bool keyword = std::binary_search(std::begin(kKeywords), std::end(kKeywords), id,
                                            [](const std::string& a, const std::string& b) { return a < b; });
    if (keyword) id.insert(0, "font_");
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
        // Line breaks and each byte of a multi-byte character also turn into '?', so the text
        // stays on one line.
        if (!printable) out += '?';
        else if (c == '/' && !out.empty() && out.back() == '*') out += " /";
        else out += c;
    }
    return out;
}

std::string hexCode(uint32_t code) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // Takes the lowest four bits first and puts each digit in front. The test comes last so that
    // code 0 still yields a digit, which the padding makes "0000".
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
    // The array has no terminating zero, so its length must be passed.
    out_.append(item, sizeof item);
    if (++column_ == 16) lineEnd();
}

void HexWriter::lineEnd() {
    // After exactly 16 bytes, byte() has already ended the line; a closing call then adds no blank
    // one.
    if (column_ != 0) out_ += '\n';
    column_ = 0;
}
