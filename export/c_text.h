// Pieces of C source text shared by the writers of C fonts: identifiers,
// comments, code point names and byte arrays.
#pragma once
#include <cstdint>
#include <string>

std::string cIdentifier(const std::string& name);
// The identifier that every name in a C font starts with, made from the
// output NAME: letters, digits and '_' are kept, every other byte becomes
// '_', and a name that starts with a digit gets "font_" in front
// ("ui-font" -> "ui_font", "8x8" -> "font_8x8").

std::string cVariableName(const std::string& name);
// cIdentifier(name) for a name that stands alone as a variable (the font
// object of LVGL and Adafruit GFX): a C or C++ keyword gets "font_" in
// front too ("default" -> "font_default"), so the file compiles in either
// language.

std::string upperCase(std::string s);
// s in capitals (ASCII letters only).

std::string commentText(const std::string& s);
// Text for a C comment: printable ASCII only, and never a "*/".

std::string hexCode(uint32_t code);
// A code point in at least four capital hex digits: "0041", "1F600".

// Appends bytes as "0xAB," items, 16 a line, each line indented.
class HexWriter {
public:
    explicit HexWriter(std::string& out) : out_(out) {}
    void byte(uint8_t b);
    void lineEnd();
    // Ends a started line.

private:
    std::string& out_;
    int column_ = 0;
};
