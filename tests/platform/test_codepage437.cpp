// Code page 437 against Unicode: the table both ways, UTF-8 reading, names
// shown as text and typed text as keys.
#include "platform/codepage437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage437, KnownCharactersBothWays) {
    struct Row { uint8_t byte; uint32_t cp; };
    const Row rows[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x08, 0x25D8}, {0x1F, 0x25BC}, {0x20, 0x0020},
        {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x81, 0x00FC},
        {0x82, 0x00E9}, {0x84, 0x00E4}, {0x94, 0x00F6}, {0x9E, 0x20A7}, {0xB0, 0x2591},
        {0xE1, 0x00DF}, {0xE4, 0x03A3}, {0xFB, 0x221A}, {0xFF, 0x00A0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(unicodeFromCp437(r.byte), r.cp) << int(r.byte);
        EXPECT_EQ(cp437FromUnicode(r.cp), r.byte) << std::hex << r.cp;
    }
    for (uint32_t lacking : {0x20ACu, 0x0001u, 0x007Fu, 0x00FEu, 0x041Fu, 0x1F600u, 0x110000u})
        EXPECT_EQ(cp437FromUnicode(lacking), -1) << std::hex << lacking;
}

TEST(CodePage437, EveryByteComesBackThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = utf8FromCp437(all);
    EXPECT_EQ(cp437FromUtf8(utf8), all);
    EXPECT_EQ(utf8FromCp437("Schrift-\x84\x94\x81.bmp"), "Schrift-\xC3\xA4\xC3\xB6\xC3\xBC.bmp");
}

TEST(CodePage437, Utf8IsReadStrictly) {
    struct Row { std::string bytes; bool ok; uint32_t cp; size_t next; };
    const Row rows[] = {
        {"A", true, 0x41, 1},
        {"\xC3\xA4", true, 0xE4, 2},
        {"\xE2\x82\xAC", true, 0x20AC, 3},
        {"\xF0\x9F\x98\x80", true, 0x1F600, 4},
        {"\x80", false, 0, 1},              // a stray continuation byte
        {"\xC3", false, 0, 1},              // cut short
        {"\xC3(", false, 0, 1},             // not followed by a continuation byte
        {"\xC0\xAF", false, 0, 1},          // overlong "/"
        {"\xE0\x80\xAF", false, 0, 1},      // overlong
        {"\xED\xA0\x80", false, 0, 1},      // a surrogate
        {"\xF4\x90\x80\x80", false, 0, 1},  // past U+10FFFF
        {"\xFF", false, 0, 1},
    };
    for (const Row& r : rows) {
        size_t pos = 0;
        uint32_t cp = 0;
        EXPECT_EQ(nextUtf8(r.bytes, pos, cp), r.ok) << r.bytes;
        EXPECT_EQ(pos, r.next) << r.bytes;
        if (r.ok) {
            EXPECT_EQ(cp, r.cp) << r.bytes;
        }
    }
}

// Names on disk shown as text: "?" for what code page 437 lacks, and bytes
// that are not UTF-8 read as Latin-1 (a name written by an older system).
TEST(CodePage437, NamesShowAsText) {
    struct Row { std::string name, shown; };
    const Row rows[] = {
        {"plain.ttf", "plain.ttf"},
        {"\xC3\x96rdner", "\x99rdner"},            // UTF-8 O diaeresis
        {"\xE2\x82\xAC-\xD0\x9F", "?-?"},          // euro, Cyrillic Pe
        {"\xE2\x98\xBA", "\x01"},                  // the smiley is byte 1
        {"caf\xE9", "caf\x82"},                    // Latin-1 e acute
        {"\xC4rger\x80", "\x8Erger?"},             // Latin-1 A diaeresis, a C1 control
        {"\xC3\xA4\xE4", "\x84\x84"},              // UTF-8 and Latin-1 side by side
        {"\xF0\x9F\x98\x80", "?"},                 // one character, one "?"
    };
    for (const Row& r : rows) EXPECT_EQ(cp437FromUtf8(r.name), r.shown) << r.name;
}

TEST(CodePage437, TypedTextGivesOneKeyPerPrintableCharacter) {
    struct Row { std::string typed, keys, characters; };  // characters: each key's UTF-8, "|" between
    const Row rows[] = {
        {"a\xC3\xA9Z", "a\x82Z", "a|\xC3\xA9|Z"},
        {"\xE2\x82\xAC", "?", "\xE2\x82\xAC"},          // lacking: "?" with the euro sign beside it
        {"X\xC3\xB5\xC5\x82Y", "X??Y", "X|\xC3\xB5|\xC5\x82|Y"},
        {"\xE2\x98\xBA\xE2\x97\x98\xE2\x99\xAA", "", ""},  // bytes 1, 8, 13 would be control keys
        {"\x01\x1B\x7F", "", ""},                         // control characters themselves
        {"\xE2\x8C\x82\xC2\xA0", "\x7F\xFF", "\xE2\x8C\x82|\xC2\xA0"},  // house sign 127, no-break space 255
        {"x\xFFy", "xy", "x|y"},                           // a malformed byte
    };
    for (const Row& r : rows) {
        std::string keys, characters;
        for (const TypedKey& k : keysFromTypedText(r.typed)) {
            keys.push_back(k.byte);
            if (!characters.empty()) characters += "|";
            characters += k.utf8;
        }
        EXPECT_EQ(keys, r.keys) << r.typed;
        EXPECT_EQ(characters, r.characters) << r.typed;
    }
}

}  // namespace
