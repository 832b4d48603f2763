// How full real glyph sets fill their pages with no spacing: the glyph
// rectangles' area (from the descriptor) over the pages' area (from the
// page files), against the fill the page shapes promise.
#include "export_fixture.h"

namespace {

class PageFill : public InTempDir {};

// Width x height from a PNG file's IHDR.
int64_t pngArea(const std::string& png) {
    // PNG stores numbers high byte first. Each char passes through uint8_t, since a signed char of
    // 0x80 or more would spread its sign bits over the result, and through int64_t before the
    // shift, so that the top byte cannot overflow an int. The bytes 00 00 01 00 give 256.
    auto be = [&](size_t at) {
        return int64_t{static_cast<uint8_t>(png[at])} << 24 | int64_t{static_cast<uint8_t>(png[at + 1])} << 16 |
               int64_t{static_cast<uint8_t>(png[at + 2])} << 8 | int64_t{static_cast<uint8_t>(png[at + 3])};
    };
    // The signature takes 8 bytes and the chunk's length and type another 8, so the width sits at
    // 16 and the height at 20, and 24 bytes are the least that hold both. Shorter input counts as
    // area 0.
    return png.size() < 24 ? 0 : be(16) * be(20);
}

TEST_F(PageFill, TightPagesAndLargeSetsOnPowersOfTwoAreNearlyFull) {
    std::vector<uint32_t> latinCyrillic = range(32, 126);
    for (uint32_t c : range(0xA0, 0xFF)) latinCyrillic.push_back(c);
    for (uint32_t c : range(0x400, 0x4FF)) latinCyrillic.push_back(c);
    struct Row {
        const char* what;
        const char* font;
        int32_t pixels;
        std::vector<uint32_t> chars;
        PageShape shape;
        double atLeast;  // percent
    };
    const std::vector<Row> rows = {
        {"32..126 at 32 px, tight", kSans, 32, range(32, 126), PageShape::Tight, 88},
        {"32..126 at 64 px, tight", kSans, 64, range(32, 126), PageShape::Tight, 88},
        {"32..126 at 256 px, tight", kSans, 256, range(32, 126), PageShape::Tight, 88},
        {"Latin-1 and Cyrillic at 48 px, tight", kSans, 48, latinCyrillic, PageShape::Tight, 90},
        {"20,512 CJK at 32 px, tight", kCjk, 32, range(0x4E00, 0x4E00 + 20511), PageShape::Tight, 95},
        {"20,512 CJK at 32 px, powers of two", kCjk, 32, range(0x4E00, 0x4E00 + 20511), PageShape::Pot, 90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The row's index, found from its address, keeps the rows' output names apart. This needs
        // row to be a reference into rows; a copy would break the subtraction.
        const std::string sub = std::to_string(&row - rows.data());
        ExportOptions o = caseOptions(sub);
        o.fonts = {row.font};
        o.pixels = row.pixels;
        o.chars = row.chars;
        o.pageShape = row.shape;
        // Spacing would count as empty page area and lower the measured fill.
        o.spacing[0] = o.spacing[1] = 0;
        const ExportResult r = runExport(o);
        ASSERT_TRUE(r.ok) << r.error;
        int64_t glyphs = 0, pages = 0;
        int pageCount = 0;
        for (const Tag& t : readTextDescriptor(readBytes(o.output + ".fnt"))) {
            if (t.name == "char") glyphs += int64_t{t.num("width")} * t.num("height");
            if (t.name == "common") pageCount = t.num("pages");
        }
        for (int p = 0; p < pageCount; ++p) pages += pngArea(readBytes(o.output + "_" + std::to_string(p) + ".png"));
        // Keeps the division below from running on zero when no page was counted or none could be
        // measured.
        ASSERT_GT(pages, 0);
        EXPECT_GE(100.0 * static_cast<double>(glyphs) / static_cast<double>(pages), row.atLeast)
            << pageCount << " pages of " << pages << " pixels for " << glyphs;
    }
}

}  // namespace
