// Saving and loading a font's pair of files: the exact bytes written, a
// round trip, the name test, descriptor variants, cut-short, missing and
// out-of-limit files, folders a save cannot use and its progress; then
// createSheet's refusals and resetFont.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "platform/bmp.h"
#include "tests/fontlib/fontlib_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestName = 255;  // NAME_MAX of the file systems tests run on

const std::string kExampleDescriptor = "11,7,3,7,65,66\r\n65,0,7,6,7,0,0\r\n66,6,7,5,7,1,0\r\n";

// The condensed font of codes 65 and 66 whose descriptor is kExampleDescriptor,
// with a sheet whose pixels all differ, alpha included.
void makeExample(BitmapFont& font) {
    initFont(font);
    giveSheet(font, 11, 7, 0);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 11; ++x)
            sheetAt(font, x, y) = uint32_t(x * 23 + y * 7) << 24 | uint32_t(x * 0x10203 + y * 0x30201 + 0x0A0B0C);
    font.style = Condensed;
    font.baseline = 7;
    font.firstChar = 65;
    font.lastChar = 66;
    font.glyphs[65] = {0, 7, 6, 7, 0, 0};
    font.glyphs[66] = {6, 7, 5, 7, 1, 0};
}

void expectSameMetrics(const GlyphMetrics& a, const GlyphMetrics& b, int c) {
    EXPECT_EQ(a.sheetX, b.sheetX) << c;
    EXPECT_EQ(a.advance, b.advance) << c;
    EXPECT_EQ(a.width, b.width) << c;
    EXPECT_EQ(a.height, b.height) << c;
    EXPECT_EQ(a.offsetX, b.offsetX) << c;
    EXPECT_EQ(a.offsetY, b.offsetY) << c;
}

// Checks an empty font's values apart from the sheet geometry.
void expectResetApartFromGeometry(const BitmapFont& font) {
    EXPECT_EQ(font.style, 0);
    EXPECT_EQ(font.baseline, 0);
    EXPECT_EQ(font.firstChar, 0);
    EXPECT_EQ(font.lastChar, 0);
    for (int c = 0; c < 256; ++c) expectSameMetrics(font.glyphs[c], GlyphMetrics{}, c);
    EXPECT_EQ(font.drawBackground, 0);
    EXPECT_EQ(font.penColour, 0x00FFFFFFu);
    EXPECT_EQ(font.backgroundColour, 0u);
}

using FontFiles = InTempDir;

TEST_F(FontFiles, SaveWritesTheExactDescriptorAndSheetFile) {
    BitmapFont font;
    makeExample(font);
    std::string name = "Sample.BMP";
    EXPECT_TRUE(saveFont(font, name));
    EXPECT_EQ(name, "Sample");
    EXPECT_EQ(readBytes("Sample/Sample.descriptor"), kExampleDescriptor);

    const std::string bmp = readBytes("Sample/Sample.bmp");
    ASSERT_EQ(bmp.size(), 54u + 11 * 7 * 4);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Bottom row first: the first stored pixel is the sheet's (0, 6).
    const uint32_t p = sheetAt(font, 0, 6);
    EXPECT_EQ(uint8_t(bmp[54]), p & 255);
    EXPECT_EQ(uint8_t(bmp[57]), p >> 24);
    // No temporary files are left behind.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator("Sample")) entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Sample.bmp", "Sample.descriptor"}));
    destroyFont(font);
}

TEST_F(FontFiles, SavedFontLoadsBackIdentically) {
    BitmapFont first;
    makeExample(first);
    std::string name = "Round.bmp";
    ASSERT_TRUE(saveFont(first, name));

    // A second save over the existing folder replaces both files.
    BitmapFont font;
    initFont(font);
    giveSheet(font, 5, 3, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) sheetAt(font, x, y) = 0x01000000u * uint32_t(x * 60 + y) + 0x00102030u * uint32_t(y + 1) + uint32_t(x);
    sheetAt(font, 4, 2) = 0xFFFFFFFF;
    sheetAt(font, 0, 0) = 0x00000000;
    font.style = FreetypeOriginal;
    font.baseline = 2;
    font.firstChar = 0;
    font.lastChar = 255;
    for (int c = 0; c < 256; ++c) font.glyphs[c] = {c, c % 7, -c, 3, -(c % 5), c * 1000};
    name = "Round.bmp";
    ASSERT_TRUE(saveFont(font, name));

    BitmapFont loaded;
    initFont(loaded);
    std::string path = "Round/Round.bmp";
    ASSERT_TRUE(loadFont(loaded, path));
    EXPECT_EQ(path, "Round/Round");
    EXPECT_EQ(loaded.sheetWidth, 5);
    EXPECT_EQ(loaded.sheetHeight, 3);
    EXPECT_EQ(loaded.bytesPerPixel, 4);
    EXPECT_GE(loaded.sheetPitch, 20);
    EXPECT_EQ(loaded.sheetPixels, loaded.sheet->pixels);
    EXPECT_EQ(loaded.style, FreetypeOriginal);
    EXPECT_EQ(loaded.baseline, 2);
    EXPECT_EQ(loaded.firstChar, 0);
    EXPECT_EQ(loaded.lastChar, 255);
    for (int c = 0; c < 256; ++c) expectSameMetrics(loaded.glyphs[c], font.glyphs[c], c);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(sheetAt(loaded, x, y), sheetAt(font, x, y)) << x << "," << y;
    EXPECT_EQ(loaded.penColour, 0x00FFFFFFu);
    destroyFont(first);
    destroyFont(font);
    destroyFont(loaded);
}

TEST_F(FontFiles, NameTest) {
    BitmapFont font;
    makeExample(font);
    std::string png = "Sample.png";
    EXPECT_FALSE(saveFont(font, png));
    EXPECT_EQ(png, "Sample.png");
    std::string shortName = "bmp";
    EXPECT_FALSE(saveFont(font, shortName));
    EXPECT_EQ(shortName, "bmp");

    BitmapFont empty;
    initFont(empty);
    std::string name = "Sample.bmp";
    EXPECT_FALSE(saveFont(empty, name));
    EXPECT_EQ(name, "Sample.bmp");
    EXPECT_TRUE(fs::is_empty(fs::current_path())) << "nothing may be written";

    // loadFont with another extension changes neither the font nor the name.
    font.penColour = 0x00123456;
    std::string other = "Sample/Sample.bmx";
    EXPECT_FALSE(loadFont(font, other));
    EXPECT_EQ(other, "Sample/Sample.bmx");
    EXPECT_NE(font.sheet, nullptr);
    EXPECT_EQ(font.penColour, 0x00123456u);
    EXPECT_EQ(font.lastChar, 66);
    destroyFont(font);
}

// Descriptor variants that all describe the example font.
TEST_F(FontFiles, LoadReadsDescriptorVariants) {
    BitmapFont example;
    makeExample(example);
    const struct {
        const char* what;
        std::string text;
    } variants[] = {
        {"as written", kExampleDescriptor},
        {"space after commas", "11, 7, 3, 7, 65, 66\r\n65, 0, 7, 6, 7, 0, 0\r\n66, 6, 7, 5, 7, 1, 0\r\n"},
        {"space instead of comma", "11 7 3 7 65 66\r\n65 0 7 6 7 0 0\r\n66 6 7 5 7 1 0\r\n"},
        {"LF only", "11,7,3,7,65,66\n65,0,7,6,7,0,0\n66,6,7,5,7,1,0\n"},
        {"CR only", "11,7,3,7,65,66\r65,0,7,6,7,0,0\r66,6,7,5,7,1,0\r"},
        {"one line", "11,7,3,7,65,66,65,0,7,6,7,0,0,66,6,7,5,7,1,0"},
        {"real numbers", "11.0,7e0,3D0,6.5E0,65.4,66.5\r\n65,0.2,7,6,7,0,0\r\n66,6,7,5,7,1.4,-0.5\r\n"},
    };
    const std::string bmp = [&] {
        auto bytes = encodeBmp(example.sheet);
        return std::string(bytes.begin(), bytes.end());
    }();
    fs::create_directory("V");
    writeBytes("V/V.bmp", bmp);
    for (const auto& v : variants) {
        writeBytes("V/V.descriptor", v.text);
        BitmapFont font;
        initFont(font);
        std::string path = "V/V.bmp";
        EXPECT_TRUE(loadFont(font, path)) << v.what;
        EXPECT_EQ(font.sheetWidth, 11) << v.what;
        EXPECT_EQ(font.sheetHeight, 7) << v.what;
        EXPECT_EQ(font.style, 3) << v.what;
        EXPECT_EQ(font.baseline, v.what == std::string("real numbers") ? 6 : 7) << v.what;
        EXPECT_EQ(font.firstChar, 65) << v.what;
        EXPECT_EQ(font.lastChar, 66) << v.what;
        for (int c = 0; c < 256; ++c) expectSameMetrics(font.glyphs[c], example.glyphs[c], c);
        destroyFont(font);
    }
    destroyFont(example);
}

TEST_F(FontFiles, DescriptorCutShortLoadsMissingMetricsAsZero) {
    fs::create_directory("C");
    writeBytes("C/C.descriptor", "11,7,3,7,65,66\r\n65,0,7\r\n");
    BitmapFont example;
    makeExample(example);
    ASSERT_TRUE(saveBmp(example.sheet, "C/C.bmp"));
    BitmapFont font;
    initFont(font);
    std::string path = "C/C.bmp";
    EXPECT_TRUE(loadFont(font, path));
    EXPECT_EQ(font.lastChar, 66);
    expectSameMetrics(font.glyphs[65], GlyphMetrics{0, 7, 0, 0, 0, 0}, 65);
    expectSameMetrics(font.glyphs[66], GlyphMetrics{}, 66);
    destroyFont(font);
    destroyFont(example);
}

TEST_F(FontFiles, MissingDescriptorLeavesNoSheet) {
    BitmapFont font;
    makeExample(font);
    font.penColour = 0x00ABCDEF;
    std::string path = "Nothing/Nothing.bmp";
    EXPECT_FALSE(loadFont(font, path));
    EXPECT_EQ(path, "Nothing/Nothing");
    EXPECT_EQ(font.sheet, nullptr);
    EXPECT_EQ(font.sheetPixels, nullptr);
    EXPECT_EQ(font.sheetWidth, -1);
    EXPECT_EQ(font.sheetHeight, -1);
    EXPECT_EQ(font.bytesPerPixel, -1);
    EXPECT_EQ(font.sheetPitch, -1);
    expectResetApartFromGeometry(font);
}

// The sheet file is part of the font: without it the load fails, but the
// font is left drawable (a sheet of coverage 0, the metrics as read).
TEST_F(FontFiles, MissingOrUnreadableSheetFails) {
    fs::create_directory("S");
    writeBytes("S/S.descriptor", kExampleDescriptor);
    for (const char* sheetFile : {"", "not a bitmap at all"}) {
        if (*sheetFile) writeBytes("S/S.bmp", sheetFile);
        BitmapFont font;
        initFont(font);
        std::string path = "S/S.bmp";
        EXPECT_FALSE(loadFont(font, path)) << sheetFile;
        ASSERT_NE(font.sheet, nullptr);
        EXPECT_EQ(font.sheetWidth, 11);
        EXPECT_EQ(font.sheetHeight, 7);
        EXPECT_EQ(font.glyphs[66].sheetX, 6);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 11; ++x) EXPECT_EQ(sheetAt(font, x, y), 0u) << x << "," << y;
        destroyFont(font);
    }
}

TEST_F(FontFiles, DescriptorsOutsideTheLimitsAreRefused) {
    const struct {
        const char* what;
        std::string text;
        bool reset;  // range refused: the whole font reset; else no sheet, -1 geometry
    } cases[] = {
        {"range below 0", "4,4,1,0,-1,5\r\n", true},
        {"range past 255", "4,4,1,0,250,300\r\n", true},
        {"first past 255", "4,4,1,0,256,256\r\n", true},
        {"huge range", "4,4,1,0,-2147483648,2147483647\r\n", true},
        {"width 0", "0,7,3,7,65,66\r\n", false},
        {"negative height", "4,-7,3,7,65,66\r\n", false},
        {"too many pixels", "65536,65536,1,0,65,66\r\n", false},
        {"one past the limit", "16385,16384,1,0,65,66\r\n", false},
        {"saturated size", "99999999999,99999999999,1,0,65,66\r\n", false},
    };
    fs::create_directory("L");
    for (const auto& c : cases) {
        writeBytes("L/L.descriptor", c.text);
        BitmapFont font;
        initFont(font);
        giveSheet(font, 2, 2, 0);  // an old sheet must go too
        std::string path = "L/L.bmp";
        EXPECT_FALSE(loadFont(font, path)) << c.what;
        EXPECT_EQ(font.sheet, nullptr) << c.what;
        EXPECT_EQ(font.sheetPixels, nullptr) << c.what;
        if (c.reset) {
            EXPECT_EQ(font.sheetWidth, 0) << c.what;
            EXPECT_EQ(font.sheetHeight, 0) << c.what;
            expectResetApartFromGeometry(font);
        } else {
            EXPECT_EQ(font.sheetHeight, -1) << c.what;
        }
        destroyFont(font);
    }
}

// Where the folder cannot be the font's own: the save answers false,
// writes nothing anywhere and says why.
TEST_F(FontFiles, SaveRefusesAFolderItCannotUse) {
    BitmapFont font;
    makeExample(font);
    // A regular file where the folder should be.
    writeBytes("Blocked", "x");
    std::string name = "Blocked.bmp";
    FileFailure why;
    EXPECT_FALSE(saveFont(font, name, nullptr, &why));
    EXPECT_EQ(readBytes("Blocked"), "x");
    EXPECT_EQ(why.kind, FileFailure::NotAFolder);

    // A link in place of the folder would lead the save elsewhere.
    fs::create_directory("elsewhere");
    fs::create_directory_symlink("elsewhere", "Linked");
    name = "Linked.bmp";
    why = FileFailure{};
    EXPECT_FALSE(saveFont(font, name, nullptr, &why));
    EXPECT_TRUE(fs::is_empty("elsewhere"));
    EXPECT_NE(why.kind, FileFailure::Unknown);
    EXPECT_FALSE(why.text.empty());

    // A name that fits as the folder but not as the commit marker beside
    // the pair: the step that fails says so, and the folder stays empty.
    const std::string longest(kLongestName - kFontNameExtraBytes + 1, 'N');
    name = longest + ".bmp";
    why = FileFailure{};
    EXPECT_FALSE(saveFont(font, name, nullptr, &why));
    EXPECT_EQ(why.kind, FileFailure::NameTooLong);
    EXPECT_TRUE(fs::is_empty(longest));

    // Refusals no file call made have no cause.
    std::string png = "F.png";
    why = FileFailure{FileFailure::Other, "stale"};
    EXPECT_FALSE(saveFont(font, png, nullptr, &why));
    EXPECT_EQ(why.kind, FileFailure::Unknown);
    destroyFont(font);
}

// The listener hears the bytes of both files as they are written, ending
// at their sum.
TEST_F(FontFiles, SaveReportsItsProgressInBytes) {
    BitmapFont font;
    initFont(font);
    giveSheet(font, 300, 400, 0x11223344);  // 480 KB: more than one piece
    font.firstChar = font.lastChar = 65;
    std::vector<std::pair<int64_t, int64_t>> heard;
    Progress progress;
    progress.context = &heard;
    progress.report = [](void* context, int64_t done, int64_t total) {
        static_cast<std::vector<std::pair<int64_t, int64_t>>*>(context)->emplace_back(done, total);
    };
    std::string name = "P.bmp";
    ASSERT_TRUE(saveFont(font, name, &progress));
    const int64_t total = 54 + 300 * 400 * 4 + int64_t(readBytes("P/P.descriptor").size());
    ASSERT_GE(heard.size(), 2u);
    int64_t last = 0;
    for (const auto& [done, all] : heard) {
        EXPECT_EQ(all, total);
        EXPECT_GE(done, last);
        EXPECT_LE(done, all);
        last = done;
    }
    EXPECT_EQ(heard.back().first, total);
    destroyFont(font);
}

TEST(CreateSheet, RefusedSizesLeaveNoSheet) {
    const struct {
        int32_t width, height;
    } refused[] = {{0, 5}, {5, 0}, {-1, 5}, {16385, 16384}, {2147483647, 2147483647}};
    for (const auto& r : refused) {
        BitmapFont font;
        initFont(font);
        ASSERT_TRUE(createSheet(font, 4, 4, 0));
        EXPECT_FALSE(createSheet(font, r.width, r.height, 0)) << r.width << "x" << r.height;
        EXPECT_EQ(font.sheet, nullptr);
        destroyFont(font);
    }
    // The image slot form works on any slot, as the maker's preview uses it.
    Image* slot = nullptr;
    ASSERT_TRUE(createSheet(slot, 3, 2, 0x12345678));
    EXPECT_EQ(slot->width, 3);
    EXPECT_EQ(slot->height, 2);
    EXPECT_EQ(*pixelAddress(slot, 2, 1), 0x12345678u);
    EXPECT_FALSE(createSheet(slot, 0, 2, 0));
    EXPECT_EQ(slot, nullptr);
}

TEST(FontRecord, ResetEmptiesTheFont) {
    BitmapFont font;
    initFont(font);
    EXPECT_EQ(font.sheet, nullptr);
    giveSheet(font, 4, 4, 0);
    font.style = 3;
    font.baseline = 9;
    font.firstChar = 1;
    font.lastChar = 200;
    font.glyphs[100] = {1, 2, 3, 4, 5, 6};
    font.drawBackground = 1;
    font.penColour = 0;
    font.backgroundColour = 0xFFFFFFFF;
    font.rowCursor = font.sheetPixels;
    resetFont(font);
    EXPECT_EQ(font.sheet, nullptr);
    EXPECT_EQ(font.sheetPixels, nullptr);
    EXPECT_EQ(font.rowCursor, nullptr);
    EXPECT_EQ(font.sheetWidth, 0);
    EXPECT_EQ(font.sheetHeight, 0);
    EXPECT_EQ(font.bytesPerPixel, 0);
    EXPECT_EQ(font.sheetPitch, 0);
    expectResetApartFromGeometry(font);
    destroyFont(font);
}

}  // namespace
