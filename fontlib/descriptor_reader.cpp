/*
 * Turns descriptor text into 32-bit integers, one per call. An open function stores the bytes and
 * rewinds the position; readDescriptorItem then cuts out the next item, moves past its separator
 * and hands the text to itemValue. Since the position only moves forward, callers must ask for
 * values in file order. Malformed text yields 0 or a saturated number, not an error.
 */
#include "fontlib/descriptor_reader.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/files.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool endsItem(char c) { return c == ',' || isBlank(c) || isLineEnd(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int32_t saturate(long double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Value of one item's text: the leading number, or 0 when there is none.
int32_t itemValue(const std::string& item) {
    bool real = false;
    // The whole item is scanned, not just its number, so "12abcd" takes the real path because of
    // its "d" and still gives 12.
    for (char c : item) {
        if (c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D') real = true;
    }
    // Take the longest prefix of the form [sign] digits [. digits] [exp [sign] digits].
    size_t i = 0;
    std::string number;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) number += item[i++];
    size_t digits = 0;
    while (i < item.size() && isDigit(item[i])) { number += item[i++]; ++digits; }
    if (!real) {
        if (digits == 0) return 0;
        // Accumulate with saturation so long digit strings stay defined.
        int64_t v = 0;
        for (char c : number) {
            if (!isDigit(c)) continue;
            v = v * 10 + (c - '0');
            // Past 2^32 the result saturates whatever digits follow, so stopping here keeps v far
            // from 64-bit overflow.
            if (v > int64_t(1) << 32) break;
        }
        if (number[0] == '-') v = -v;
        return saturate(static_cast<long double>(v));
    }
    if (i < item.size() && item[i] == '.') {
        number += item[i++];
        while (i < item.size() && isDigit(item[i])) { number += item[i++]; ++digits; }
    }
    // Digits on either side of the point count: ".5" goes on, while "." or "-.e3" gives 0.
    if (digits == 0) return 0;
    if (i < item.size() && (item[i] == 'e' || item[i] == 'E' || item[i] == 'd' || item[i] == 'D')) {
        // strtold knows no "d" exponent, so "1d2" is rebuilt as "1e2" and gives 100.
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < item.size() && (item[j] == '+' || item[j] == '-')) exponent += item[j++];
        size_t expDigits = 0;
        while (j < item.size() && isDigit(item[j])) { exponent += item[j++]; ++expDigits; }
        // An exponent letter without digits is dropped: "5e+" reads 5.
        if (expDigits > 0) number += exponent;
    }
    long double v = std::strtold(number.c_str(), nullptr);
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return saturate(std::nearbyint(v));
}

}  // namespace

void openDescriptorBytes(DescriptorReader& reader, std::string bytes) {
    reader.bytes = std::move(bytes);
    reader.pos = 0;
}

bool openDescriptorFile(DescriptorReader& reader, const std::string& path) {
    std::string bytes;
    bool ok = readFileAtMost(path, kMaxDescriptorBytes, bytes);
    openDescriptorBytes(reader, ok ? std::move(bytes) : std::string());
    return ok;
}

int32_t readDescriptorItem(DescriptorReader& reader) {
    const std::string& s = reader.bytes;
    size_t& p = reader.pos;
    while (p < s.size() && (isBlank(s[p]) || isLineEnd(s[p]))) ++p;
    if (p >= s.size()) return 0;
    size_t start = p;
    while (p < s.size() && !endsItem(s[p])) ++p;
    std::string item = s.substr(start, p - start);
    while (p < s.size() && isBlank(s[p])) ++p;
    // At most one separator is taken, so "1,,2" reads 1, 0, 2.
    if (p < s.size()) {
        if (s[p] == ',') {
            ++p;
        } else if (s[p] == '\r') {
            ++p;
            if (p < s.size() && s[p] == '\n') ++p;
        } else if (s[p] == '\n') {
            ++p;
        }
    }
    return itemValue(item);
}
