/*
 * Feeds short texts to a DescriptorReader and checks the integers it hands back, one per call. A
 * test opens a reader on bytes, or on a path that cannot be opened, and then draws items in order,
 * since the reader keeps its own place. Reads past the last item must give 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fontlib/descriptor_reader.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct Case {
    const char* what;
    std::string bytes;
    std::vector<int32_t> expected;  // read in order; further items must be 0
};

TEST(DescriptorReader, ReadsItemsByTheirSeparators) {
    // Spaces around a comma belong to that one separator, so "7  ,  3" is two items, but two
    // commas enclose an empty item that counts.
    const Case cases[] = {
        {"commas, CR LF", "11,7,3\r\n65,0\r\n", {11, 7, 3, 65, 0}},
        {"space after each comma", "11, 7, 3\r\n65, 0\r\n", {11, 7, 3, 65, 0}},
        {"space instead of comma", "11 7 3\r\n65 0\r\n", {11, 7, 3, 65, 0}},
        {"tabs and runs of spaces", "11\t7  ,  3\t\r\n65 ,0", {11, 7, 3, 65, 0}},
        {"LF only", "11,7,3\n65,0\n", {11, 7, 3, 65, 0}},
        {"CR only", "11,7,3\r65,0\r", {11, 7, 3, 65, 0}},
        {"blank lines hold no items", "11\r\n\r\n\n7\r\r3", {11, 7, 3}},
        {"negative and plus signs", "-5,+6,-0", {-5, 6, 0}},
        {"empty items read 0", "1,,2, ,3", {1, 0, 2, 0, 3}},
        {"garbage reads its leading number or 0", "12ab,abc,-x,7", {12, 0, 0, 7}},
        {"no final line end", "4,5", {4, 5}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        DescriptorReader reader;
        openDescriptorBytes(reader, c.bytes);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(readDescriptorItem(reader), c.expected[i]) << c.what << ", item " << i;
        // An empty item also reads 0, so these reads cannot tell the end from one.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(readDescriptorItem(reader), 0) << c.what << ", past the end";
    }
}

TEST(DescriptorReader, RealItemsRoundHalfToEven) {
    // Halves go to the even neighbour: 25D-1 is 2.5 and gives 2, while 3.5 gives 4. An exponent
    // without digits adds nothing, so "1e" is 1.
    const struct {
        const char* item;
        int32_t expected;
    } cases[] = {
        {"2.5", 2},  {"3.5", 4},   {"-2.5", -2}, {"0.5", 0},   {"1.5", 2},    {"7.49", 7},
        {"7.51", 8}, {"1e2", 100}, {"1E2", 100}, {"1d2", 100}, {"25D-1", 2},  {"6.5e1", 65},
        {".5", 0},   {"-.75", -1}, {"1e", 1},    {"3.", 3},    {"1.5e+0", 2},
    };
    for (const auto& c : cases) {
        DescriptorReader reader;
        // The 9 shows that the whole item was consumed, exponent included.
        openDescriptorBytes(reader, std::string(c.item) + ",9");
        EXPECT_EQ(readDescriptorItem(reader), c.expected) << c.item;
        EXPECT_EQ(readDescriptorItem(reader), 9) << "item after " << c.item;
    }
}

TEST(DescriptorReader, ValuesPastTheIntegerRangeSaturate) {
    DescriptorReader reader;
    // 4294967296.0 is 2 to the 32nd, which would wrap to 0 if cut to 32 bits. 1e99999 is beyond
    // even a double.
    openDescriptorBytes(reader,
                        "2147483647,2147483648,-2147483648,-2147483649,"
                        "99999999999999999999999999,-99999999999999999999,1e300,-1e300,"
                        "1e99999,4294967296.0");
    const int32_t expected[] = {kMax, kMax, kMin, kMin, kMax, kMin, kMax, kMin, kMax, kMax};
    for (int32_t e : expected) EXPECT_EQ(readDescriptorItem(reader), e);
}

TEST(DescriptorReader, MissingFileReadsZeros) {
    DescriptorReader reader;
    // A failed open must still leave a reader that can be read.
    EXPECT_FALSE(openDescriptorFile(reader, "/nonexistent-dir-for-fontlib/x.descriptor"));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(readDescriptorItem(reader), 0);
}

}  // namespace
