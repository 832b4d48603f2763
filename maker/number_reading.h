// Numbers typed into the maker's fields, and numbers written back into them.
#pragma once
#include <cstdint>
#include <string>

int32_t readDecimal(const std::string& text);
// After leading spaces: an optional sign, digits with an optional decimal
// point, an optional exponent written with E or D (either case) and its own
// optional sign; reading stops at the first character that does not fit and
// text without a number gives 0. The value is rounded to the nearest integer,
// ties to even, and saturates at the ends of the 32-bit range.

uint32_t readHexColour(const std::string& text);
// The field's text read as the hexadecimal number "&H" + text: hex digits of
// either case up to the first other character; an empty field gives 0. The
// colour is the low 32 bits of the number (its last eight digits).

std::string decimalText(int32_t value);
// Plain decimal: a leading "-" for negatives, no padding, no spaces.

std::string hexText(uint32_t value);
// Upper-case hexadecimal without leading zeros ("0" for 0).
