// Outline font files that are not fonts, a bitmap-only face at sizes it has
// no strike for, and absurd sizes under a memory limit: the rasteriser ends
// with a consistent font or none.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontlib/bitmap_font.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "raster/rasteriser.h"
#include "tests/support/child_process.h"
#include "tests/support/fonts.h"
#include "tests/support/freetype_face.h"
#include "tests/support/temp_folder.h"

namespace {

// A bitmap-only BDF face with one 8-pixel strike: 'A' (5 x 6) and '|' (1 x 8).
std::string bdfFace() {
    return "STARTFONT 2.1\nFONT -test-hostile-medium-r-normal--8-80-72-72-c-60-iso8859-1\n"
           "SIZE 8 72 72\nFONTBOUNDINGBOX 6 8 0 -2\nSTARTPROPERTIES 5\nPIXEL_SIZE 8\n"
           "FONT_ASCENT 6\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\n"
           "ENDPROPERTIES\nCHARS 2\n"
           "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 5 6 0 0\nBITMAP\n"
           "20\n50\n88\nF8\n88\n88\nENDCHAR\n"
           "STARTCHAR bar\nENCODING 124\nSWIDTH 500 0\nDWIDTH 3 0\nBBX 1 8 1 -2\nBITMAP\n"
           "80\n80\n80\n80\n80\n80\n80\n80\nENDCHAR\nENDFONT\n";
}

// Each test in a new folder of its own, which is the working directory.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.made());
        initFont(font_);
    }
    void TearDown() override { destroyFont(font_); }

    TempFolder folder_{"hostile", true};
    BitmapFont font_;
};

TEST_F(Hostile, FontFilesThatAreNotFontsAreRefusedOrRenderIntoAConsistentFont) {
    ASSERT_NE(freetype(), nullptr);
    const std::string dejavu = readBytes(kDejaVuSans);
    ASSERT_GT(dejavu.size(), 10000u) << "fonts-dejavu-core is needed";
    std::mt19937 rng(12345);
    std::string random(4096, '\0');
    for (char& c : random) c = static_cast<char>(rng());

    struct Row {
        const char* name;
        std::string bytes;
        bool opens;  // a font cut late still opens (its last tables gone); it must then render safely
    } rows[] = {
        {"empty.ttf", "", false},
        {"head.ttf", dejavu.substr(0, 64), false},
        {"random.ttf", random, false},
        {"half.ttf", dejavu.substr(0, dejavu.size() / 2), false},
        {"late-cut.ttf", dejavu.substr(0, dejavu.size() * 9 / 10), true},
        {"tail.ttf", dejavu.substr(dejavu.size() / 2), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeWholeFile(row.name, row.bytes));
        FT_Face face = nullptr;
        const FT_Error error = FT_New_Face(freetype(), row.name, 0, &face);
        if (!row.opens) {
            EXPECT_NE(error, 0);
            EXPECT_EQ(face, nullptr);
            continue;
        }
        // Without a face this row would check nothing of ours.
        ASSERT_EQ(error, 0) << "FreeType refuses the cut font: cut it later";
        RenderSettings s;
        s.firstChar = 32;
        s.lastChar = 126;
        EXPECT_TRUE(renderBitmapFont(face, s, font_));
        if (font_.sheet != nullptr) {
            EXPECT_EQ(font_.sheetWidth, font_.sheet->width);
            EXPECT_EQ(font_.sheetHeight, font_.sheet->height);
            for (int c = 32; c <= 126; ++c)
                EXPECT_LE(int64_t{font_.glyphs[c].height} + font_.glyphs[c].offsetY, font_.sheetHeight);
        }
        FT_Done_Face(face);
    }
}

TEST_F(Hostile, BitmapOnlyFaceRendersAtItsStrikeAndRefusesOtherSizes) {
    const std::string bdf = bdfFace();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(freetype(), reinterpret_cast<const FT_Byte*>(bdf.data()),
                                 static_cast<FT_Long>(bdf.size()), 0, &face), 0);
    RenderSettings s;
    s.pointSize = 8;
    s.dpi = 72;
    s.firstChar = 'A';
    s.lastChar = 'A';
    s.space = 1;
    ASSERT_TRUE(renderBitmapFont(face, s, font_));
    ASSERT_NE(font_.sheet, nullptr);
    // One cell: the ink width 5 plus the space; 6 rows from the baseline up.
    EXPECT_EQ(font_.sheetWidth, 6);
    EXPECT_EQ(font_.sheetHeight, 6);
    EXPECT_EQ(getPixel(font_.sheet, 2, 0), 0xFF000000u);  // top of the A, full ink in pen 0
    EXPECT_EQ(getPixel(font_.sheet, 0, 0), 0x00FFFFFFu);  // background as given

    s.pointSize = 30;  // no such strike
    EXPECT_FALSE(renderBitmapFont(face, s, font_));
    EXPECT_EQ(font_.sheet, nullptr);
    EXPECT_EQ(font_.firstChar, 'A');
    FT_Done_Face(face);
}

// Absurd sizes reach FreeType as they are; whatever it does, the rasteriser
// must end without a sheet and without taking more memory than the limit.
TEST(HostileMemory, HugePointSizeOrDpiGivesNoSheetWithinAMemoryLimit) {
#ifdef BFM_UNDER_ASAN
    GTEST_SKIP() << "RLIMIT_AS cannot hold AddressSanitizer's shadow memory; this row runs in the "
                    "normal build only";
#else
    ASSERT_NE(freetype(), nullptr);
    const rlim_t limit = rlim_t(3) << 30;
    struct Row {
        int32_t pointSize, dpi;
    } rows[] = {{100000, 96}, {30, 100000}, {100000, 100000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "point size " << row.pointSize << ", dpi " << row.dpi);
        const ChildResult r = inChild(limit, 120, [&] {
            FT_Face face = nullptr;
            if (FT_New_Face(freetype(), kDejaVuSans, 0, &face) != 0) return 11;
            BitmapFont font;
            initFont(font);
            RenderSettings s;
            s.pointSize = row.pointSize;
            s.dpi = row.dpi;
            s.firstChar = 'A';
            s.lastChar = 'B';
            renderBitmapFont(face, s, font);
            const bool noSheet = font.sheet == nullptr;
            destroyFont(font);
            return noSheet ? 0 : 12;
        });
        EXPECT_EQ(r.status, 0) << "12: a sheet was made; negative: killed by that signal";
        EXPECT_LT(r.maxRssKib, static_cast<long>(limit / 1024));
    }
#endif
}

}  // namespace
