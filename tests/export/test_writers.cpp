// The descriptor writers: the text form as the format shows it, and the
// binary form byte by byte.
#include <gtest/gtest.h>

#include "export/bmfont_model.h"

namespace {

// The example font of the format description: two characters, one pair.
BmFont exampleFont() {
    BmFont f;
    f.info.face = "Name";
    f.info.size = 32;
    f.common.lineHeight = 37;
    f.common.base = 29;
    f.common.scaleW = 256;
    f.common.scaleH = 256;
    f.common.pages = 1;
    f.pageFiles = {"Name_0.png"};
    // The values run id, x, y, width, height, xoffset, yoffset, xadvance, page, chnl, so this
    // blank has no size but moves the pen by 10.
    f.chars.push_back(BmChar{32, 0, 0, 0, 0, 0, 29, 10, 0, 15});
    f.chars.push_back(BmChar{65, 2, 0, 21, 23, 0, 6, 22, 0, 15});
    f.kernings.push_back(BmKerning{65, 86, -2});
    return f;
}

// The whole output is compared as one string, so field order, spaces and line ends all count, as
// do values exampleFont leaves unset, such as stretchH=100 and spacing=1,1.
TEST(Writers, TextFormIsTheLayoutEnginesRead) {
    EXPECT_EQ(writeBmfontText(exampleFont()),
              "info face=\"Name\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
              "padding=0,0,0,0 spacing=1,1 outline=0\n"
              "common lineHeight=37 base=29 scaleW=256 scaleH=256 pages=1 packed=0 alphaChnl=0 redChnl=4 "
              "greenChnl=4 blueChnl=4\n"
              "page id=0 file=\"Name_0.png\"\n"
              "chars count=2\n"
              "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=29 xadvance=10 page=0 chnl=15\n"
              "char id=65 x=2 y=0 width=21 height=23 xoffset=0 yoffset=6 xadvance=22 page=0 chnl=15\n"
              "kernings count=1\n"
              "kerning first=65 second=86 amount=-2\n");
}

// Each form protects the string differently: text turns the quote into an apostrophe and the line
// break into a space, XML uses entities but keeps the break, JSON uses backslash escapes.
TEST(Writers, SpecialCharactersInTheFaceNameStayInsideTheirString) {
    BmFont f = exampleFont();
    f.info.face = "A \"B\" <&>\n";
    EXPECT_NE(writeBmfontText(f).find("face=\"A 'B' <&> \" size"), std::string::npos);
    EXPECT_NE(writeBmfontXml(f).find("face=\"A &quot;B&quot; &lt;&amp;&gt;\n\""), std::string::npos);
    EXPECT_NE(writeBmfontJson(f).find("\"face\":\"A \\\"B\\\" <&>\\u000a\""), std::string::npos);
}

// Low byte first; masking makes negatives come out as two's complement, so -2 gives FE FF and 256
// gives 00 01.
std::string le16(int v) { return {static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)}; }
std::string le32(uint32_t v) { return le16(static_cast<int>(v & 0xFFFF)) + le16(static_cast<int>(v >> 16)); }

TEST(Writers, BinaryFormBlockByBlock) {
    BmFont f = exampleFont();
    // Six different values, so that a swapped or skipped byte shows up in the comparison.
    f.info.padding[0] = 1, f.info.padding[1] = 2, f.info.padding[2] = 3, f.info.padding[3] = 4;
    f.info.spacing[0] = 5, f.info.spacing[1] = 6;
    std::string bytes, error;
    ASSERT_TRUE(writeBmfontBinary(f, bytes, error)) << error;
    // After this header each block is a type byte, a 32-bit length that leaves out those five
    // bytes, then the data. Info has 14 fixed bytes plus "Name" and its zero, hence 19. Zero bytes
    // are added as std::string(1, '\0') because a literal would end at them.
    std::string want = "BMF\x03";
    // info: size, bits (smooth 0x80 | unicode 0x40), charset, stretchH, aa,
    // padding, spacing, outline, face.
    want += std::string("\x01") + le32(19) + le16(32) + "\xC0" + std::string(1, '\0') + le16(100) + "\x01" +
            "\x01\x02\x03\x04\x05\x06" + std::string(1, '\0') + "Name" + std::string(1, '\0');
    want += std::string("\x02") + le32(15) + le16(37) + le16(29) + le16(256) + le16(256) + le16(1) +
            std::string(1, '\0') + std::string(1, '\0') + "\x04\x04\x04";
    // Ten characters and the closing zero make 11.
    want += std::string("\x03") + le32(11) + "Name_0.png" + std::string(1, '\0');
    // Two records of 20 bytes: a 4-byte id, seven 16-bit fields, then one byte each for page and
    // channel.
    want += std::string("\x04") + le32(40) + le32(32) + le16(0) + le16(0) + le16(0) + le16(0) + le16(0) + le16(29) +
            le16(10) + std::string(1, '\0') + "\x0F" + le32(65) + le16(2) + le16(0) + le16(21) + le16(23) + le16(0) +
            le16(6) + le16(22) + std::string(1, '\0') + "\x0F";
    want += std::string("\x05") + le32(10) + le32(65) + le32(86) + le16(-2);
    EXPECT_EQ(bytes, want);
}

TEST(Writers, BinaryFormRefusesWhatItsFieldsCannotHold) {
    struct Row {
        const char* what;
        void (*change)(BmFont&);
    };
    const Row rows[] = {
        {"page 256", [](BmFont& f) { f.chars[1].page = 256; }},
        {"x past 16 bits", [](BmFont& f) { f.chars[1].x = 70000; }},
        {"negative width", [](BmFont& f) { f.chars[1].width = -1; }},
        {"offset past int16", [](BmFont& f) { f.chars[1].yoffset = -40000; }},
        {"page names of two lengths", [](BmFont& f) { f.pageFiles.push_back("Name_10.png"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh font for each row keeps one row's change from causing the next row's refusal.
        BmFont f = exampleFont();
        row.change(f);
        std::string bytes = "old", error;
        EXPECT_FALSE(writeBmfontBinary(f, bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
