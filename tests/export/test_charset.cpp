// Character lists from the command line and characters of UTF-8 files.
#include <gtest/gtest.h>

#include "export/charset.h"

namespace {

// Holds the two ways of naming characters, a typed list of code points and the text of a UTF-8
// file, to exact results by running tables of inputs through the parser and the decoder. Both
// return success as a bool, write codes to a vector and explain a refusal in an error string. A
// refusal must leave the vector untouched. The last test covers sorting and removing repeats.
TEST(CharList, ItemsRangesAndRefusals) {
    struct Row {
        const char* list;
        std::vector<uint32_t> codes;  // empty: refused
    };
    const std::vector<Row> rows = {
        {"65", {65}},
        {"0x41,0X42,0x4e00", {65, 66, 0x4E00}},
        {"65-68", {65, 66, 67, 68}},
        {"68-65", {65, 66, 67, 68}},  // reversed: swapped
        {"0x10FFFE-0x10FFFF", {0x10FFFE, 0x10FFFF}},
        {"0", {0}},
        {"7,7", {7, 7}},
        {"0x110000", {}},
        {"1114112", {}},
        {"99999999999999999999", {}},
        {"", {}},
        {"65,", {}},
        {",65", {}},
        {"65,,66", {}},
        {"-5", {}},
        {"5-", {}},
        {"1-2-3", {}},
        {"0x", {}},
        {"0xG1", {}},
        {" 65", {}},
        {"A", {}},
        {"+65", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        // The 1 already in the vector shows that success appends after existing codes: "65-68"
        // must give 1, 65, 66, 67, 68.
        std::vector<uint32_t> out = {1};
        std::string error;
        const bool ok = parseCharList(row.list, out, error);
        EXPECT_EQ(ok, !row.codes.empty());
        if (ok) {
            std::vector<uint32_t> want = {1};
            want.insert(want.end(), row.codes.begin(), row.codes.end());
            EXPECT_EQ(out, want);
        } else {
            EXPECT_EQ(out, std::vector<uint32_t>{1}) << "left as it was";
            // The message quotes the item at fault, or the list for an empty item.
            const std::string list = row.list;
            // An empty item has no text to quote, so "65,,66" expects the whole list in quotes.
            // Otherwise the first item is expected, so a new row with a bad item must put it
            // first.
            const size_t comma = list.find(",,") != std::string::npos || list.empty() || list.front() == ',' ||
                                         list.back() == ','
                                     ? std::string::npos
                                     : list.find(',');
            EXPECT_NE(error.find("\"" + list.substr(0, comma) + "\""), std::string::npos) << error;
        }
    }
}

TEST(Utf8Chars, DecodesEverythingButLineEnds) {
    std::vector<uint32_t> out;
    std::string error;
    // The bytes C3 A9 carry the bits 3 and 0x29, giving 3 * 64 + 0x29 = 0xE9. Space and tab are
    // kept.
    ASSERT_TRUE(decodeUtf8Chars("a\r\n\xC3\xA9\n\xE4\xB8\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF \t", out, error));
    EXPECT_EQ(out, (std::vector<uint32_t>{'a', 0xE9, 0x4E00, 0x1F600, 0x10FFFF, ' ', '\t'}));
    out.clear();
    EXPECT_TRUE(decodeUtf8Chars("", out, error));
    EXPECT_TRUE(out.empty());
}

TEST(Utf8Chars, InvalidBytesAreRefusedAtTheirOffset) {
    struct Row {
        // A std::string, because the row with an embedded zero byte would end there as a C string.
        std::string text;
        // Where the bad sequence starts, not the byte that breaks it: E4 41 80 fails at its second
        // byte but reports 0.
        size_t offset;
    };
    const std::vector<Row> rows = {
        {"\x80", 0},                 // continuation without a lead
        {"ab\xC1\x81", 2},           // overlong two-byte
        {"a\xE0\x80\xAF", 1},        // overlong three-byte
        {"\xF0\x8F\xBF\xBF", 0},     // overlong four-byte
        {"abc\xED\xA0\x80", 3},      // surrogate
        {"\xF4\x90\x80\x80", 0},     // past 0x10FFFF
        {"\xF5\x80\x80\x80", 0},     // no such lead
        {"xy\xFF", 2},
        {"ok\xE4\xB8", 2},           // cut short at the end
        {"\xE4\x41\x80", 0},         // broken by an ASCII byte
        {std::string("a\0b\xC3", 4), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        std::vector<uint32_t> out = {9};
        std::string error;
        EXPECT_FALSE(decodeUtf8Chars(row.text, out, error));
        EXPECT_EQ(error, "invalid UTF-8 at byte " + std::to_string(row.offset));
        EXPECT_EQ(out, std::vector<uint32_t>{9});
    }
}

TEST(Utf8Chars, SortUniqueOrdersAndDropsRepeats) {
    // The two 65s are not adjacent, so dropping only neighbouring repeats without sorting first
    // would keep both.
    std::vector<uint32_t> codes = {66, 65, 0x4E00, 65, 32};
    sortUnique(codes);
    EXPECT_EQ(codes, (std::vector<uint32_t>{32, 65, 66, 0x4E00}));
}

}  // namespace
