/*
 * Converts between the text of the maker's fields and 32-bit numbers, decimal for sizes and
 * ranges, hexadecimal for colours. Reading never reports an error: each reader uses the leading
 * part that fits and falls back to 0. The writers produce text that the readers turn back into the
 * same value.
 */
#include "maker/number_reading.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Rounding happens once, after the exponent is applied: "12.5" gives 12, "13.5" gives 14 and
// "1.25D1" also gives 12.
int32_t readDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Collect the longest prefix that reads as a number, with D turned into E
    // so strtold understands it.
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) { number.push_back(text[i++]); digits = true; }
    if (i < text.size() && text[i] == '.') {
        number.push_back(text[i++]);
        while (i < text.size() && isDigit(text[i])) { number.push_back(text[i++]); digits = true; }
    }
    // A lone sign or point ends here, before strtold sees it.
    if (!digits) return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        // The exponent counts only when digits follow it (with an optional sign).
        size_t j = i + 1;
        std::string exponent = "E";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
        bool expDigits = false;
        while (j < text.size() && isDigit(text[j])) { exponent.push_back(text[j++]); expDigits = true; }
        // Without exponent digits the letter is dropped, so "5E+" reads as 5.
        if (expDigits) number += exponent;
    }
    const long double value = std::strtold(number.c_str(), nullptr);  // infinity past the range
    const long double rounded = std::nearbyint(value);
    // Compared before the cast, because converting an out-of-range floating value to int32_t is
    // undefined; infinity is caught here too.
    if (rounded >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

uint32_t readHexColour(const std::string& text) {
    uint32_t value = 0;
    for (char c : text) {
        const int d = hexDigitValue(c);
        if (d < 0) break;
        // Nine digits "123456789" leave 0x23456789.
        value = (value << 4) | static_cast<uint32_t>(d);  // higher digits fall off the top
    }
    return value;
}

std::string decimalText(int32_t value) { return std::to_string(value); }

std::string hexText(uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The body runs once even for 0, which gives "0". For 26 it puts down "A", then "1" in front:
    // "1A".
    do {
        out.insert(out.begin(), kDigits[value & 15u]);
        value >>= 4;
    } while (value != 0);
    return out;
}
