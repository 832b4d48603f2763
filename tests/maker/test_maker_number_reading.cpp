// What the maker makes of the text in its number fields, and the text it
// writes back.
#include "maker/number_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(MakerNumberReading, DecimalFields) {
    const struct { const char* text; int32_t value; } cases[] = {
        {"30", 30}, {"  42", 42}, {"+7", 7}, {"-12", -12}, {"007", 7},
        // ties go to the even neighbour
        {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"0.5", 0}, {"1.5", 2}, {".51", 1}, {"2.49", 2},
        // exponents with E or D, either case, with a sign
        {"1E2", 100}, {"1e2", 100}, {"2.5D1", 25}, {"3d+1", 30}, {"15E-1", 2}, {"25E-1", 2},
        {"1D-1", 0}, {"-1.25e2", -125},
        // reading stops at the first character that does not fit
        {"12abc", 12}, {" 12 34", 12}, {"1.2.3", 1}, {"1,5", 1}, {"0x10", 0}, {"1E", 1},
        {"1E+", 1}, {"3E+1x", 30}, {"2E1.5", 20},
        // no number at all
        {"", 0}, {"   ", 0}, {"abc", 0}, {"-", 0}, {".", 0}, {"+.", 0}, {"E5", 0}, {"\t5", 0},
        // the ends of the 32-bit range saturate
        {"2147483647", kMax}, {"2147483648", kMax}, {"-2147483648", kMin}, {"-2147483649", kMin},
        {"1e400", kMax}, {"-1D400", kMin}, {"99999999999999999999", kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(readDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(MakerNumberReading, ColourFieldsKeepTheLow32Bits) {
    const struct { const char* text; uint32_t value; } cases[] = {
        {"", 0}, {"0", 0}, {"FFFFFF", 0xFFFFFF}, {"ffffff", 0xFFFFFF}, {"FFFFFFFF", 0xFFFFFFFFu},
        {"80ff00", 0x80FF00}, {"123456789", 0x23456789}, {"1FFFFFFFFFFFFFFFFF", 0xFFFFFFFFu},
        {"00000000AB", 0xAB}, {"12G4", 0x12}, {"G", 0}, {" 1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(readHexColour(c.text), c.value) << '"' << c.text << '"';
}

TEST(MakerNumberReading, WrittenBackPlain) {
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(255), "255");
    EXPECT_EQ(decimalText(-5), "-5");
    EXPECT_EQ(decimalText(kMin), "-2147483648");
    EXPECT_EQ(hexText(0), "0");
    EXPECT_EQ(hexText(0xFFFFFF), "FFFFFF");
    EXPECT_EQ(hexText(0xABC), "ABC");
    EXPECT_EQ(hexText(0xFFFFFFFFu), "FFFFFFFF");
    EXPECT_EQ(hexText(0x00100000u), "100000");
}

}  // namespace
