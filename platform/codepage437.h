// Code page 437, the character set of the built-in font and of the text
// inside the programs, and its meeting with Unicode: typed text and file names
// arrive from the system as UTF-8 and go back to it as UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

uint32_t unicodeFromCp437(uint8_t byte);
// The code point a code page 437 byte shows; 0x01-0x1F and 0x7F are their
// graphic forms (U+263A ... U+25BC, U+2302), 0x00 is U+0000.

int32_t cp437FromUnicode(uint32_t cp);
// The code page 437 byte that shows code point cp, or -1 when code page 437
// lacks it. U+0001-U+001F and U+007F have no byte: their bytes are the
// graphic forms.

bool nextUtf8(std::string_view text, size_t& pos, uint32_t& cp);
// Reads one UTF-8 character at text[pos] into cp and moves pos past it.
// False, with pos moved by one byte, when the bytes there are not well-formed
// UTF-8 (a stray continuation byte, a cut-short or overlong sequence, a
// surrogate, a value past U+10FFFF).

void appendUtf8(std::string& out, uint32_t cp);
// Appends cp (at most U+10FFFF) as UTF-8.

std::string utf8FromCp437(std::string_view text);
// Code page 437 text as UTF-8, byte by byte through the table.

std::string cp437FromUtf8(std::string_view text);
// UTF-8 as code page 437 text for showing. A character code page 437 lacks
// becomes "?". A byte that is not part of well-formed UTF-8 is read as
// Latin-1, the encoding older systems named files in, and shown as that
// character ("?" when code page 437 lacks it). Text that came from
// utf8FromCp437 comes back unchanged.

// One typed character as a key: its code page 437 byte ("?" when code page
// 437 lacks it) and the character itself as UTF-8.
struct TypedKey {
    char byte;
    std::string utf8;
};

std::vector<TypedKey> keysFromTypedText(std::string_view text);
// Typed text (UTF-8) as the keys it gives, one per character. Control
// characters, a character whose byte is below 32 (it would read as Enter, Backspace, Tab or Esc) and
// malformed bytes give nothing.
