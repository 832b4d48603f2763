// Monochrome exports checked against FreeType's own monochrome renderer:
// every metric and every pixel of every rectangle, what the descriptor
// says about the mode, and the options' bad values.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>

#include "export/charset.h"
#include "export/export_run.h"
#include "export_fixture.h"

namespace {

// Exports fonts through runExport and compares what lands on disk with glyphs that FreeType
// renders separately. A test case adjusts ExportOptions, the export writes its files, and
// checkExport reads the text descriptor and the page images back. Reference opens the fonts from
// the same options and hands out a Bitmap per code, from which the expected rectangle, offsets and
// pixel colours are worked out. Rectangles are marked per page as they are visited, so that a last
// pass can check the rest of the page. A second test covers command lines that must be refused,
// and the help text.
enum class Mode { Mono };

// A glyph as FreeType renders it, rows top-down, one byte per pixel.
struct Bitmap {
    bool found = false;
    int width = 0, rows = 0, left = 0, top = 0, xadvance = 0;
    std::vector<uint8_t> px;
};

// FreeType's rendering of the export's fonts, each on a library of its own.
class Reference {
public:
    // The library must exist before the faces are opened on it. The order of faces_ is the order
    // of fallback, since render() takes the first face that has the code.
    Reference(const ExportOptions& o, Mode mode) : mode_(mode) {
        FT_Init_FreeType(&lib_);
        faces_ = openExportFaces(lib_, o);
    }
    // Faces go first: FT_Done_FreeType also destroys the faces still open on its library, so
    // closing them afterwards would touch freed memory.
    ~Reference() {
        for (FT_Face f : faces_) FT_Done_Face(f);
        FT_Done_FreeType(lib_);
    }
    FT_Face first() const { return faces_[0]; }

    // The glyph in the mode, from the first font that has it.
    Bitmap glyph(uint32_t code) const { return render(code, false); }
    // The same glyph as anti-aliased coverage (FT_LOAD_RENDER).
    Bitmap coverage(uint32_t code) const { return render(code, true); }

private:
    Bitmap render(uint32_t code, bool plain) const {
        Bitmap b;
        for (FT_Face face : faces_) {
            // Index 0 is the missing-glyph box. Without this test the first font's box would hide
            // the real glyph of a later font.
            if (FT_Get_Char_Index(face, code) == 0) continue;
            if (plain) {
                EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
            } else if (mode_ == Mode::Mono) {
                EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
                EXPECT_EQ(face->glyph->bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
            }
            const FT_Bitmap& bm = face->glyph->bitmap;
            b.found = true;
            b.width = static_cast<int>(bm.width);
            b.rows = static_cast<int>(bm.rows);
            b.left = face->glyph->bitmap_left;
            b.top = face->glyph->bitmap_top;
            // Advances are in 1/64 pixel and are rounded to the nearest pixel: 460 gives (460 +
            // 32) >> 6 = 7.
            b.xadvance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            for (int y = 0; y < b.rows; ++y) {
                // Rows are pitch bytes apart, which may be more than the pixels need, so the row
                // start cannot be worked out from the width.
                const unsigned char* row = bm.buffer + y * bm.pitch;
                for (int x = 0; x < b.width; ++x) {
                    // Mono rows hold eight pixels a byte, leftmost in the highest bit: x = 10
                    // reads bit 5 of row[1]. Multiplying by 255 puts both renderings on the same 0
                    // to 255 scale.
                    b.px.push_back(bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                                       : row[x]);
                }
            }
            return b;
        }
        // No font has the code: found stays false, and checkExport stops on that.
        return b;
    }

    Mode mode_;
    FT_Library lib_ = nullptr;
    std::vector<FT_Face> faces_;
};

// Blends one colour channel with rounding, for a from 0 to 255. With colour 0xF0E0D0 on 0x102030
// at shift 16, a = 255 gives 240, a = 0 gives 16 and a = 128 gives 32879 / 255 = 128.
uint8_t mix(uint32_t colour, uint32_t background, int shift, int a) {
    const uint32_t c = (colour >> shift) & 255, b = (background >> shift) & 255;
    return static_cast<uint8_t>((c * a + b * (255 - a) + 127) / 255);
}

struct Case {
    const char* name;
    Mode mode;
    std::function<void(ExportOptions&)> set;
};

// The text-form export of o, checked against FreeType glyph by glyph.
void checkExport(const ExportOptions& o, const Case& c) {
    const std::vector<Tag> tags = readTextDescriptor(readBytes(o.output + ".fnt"));
    // The tags are read by position: info, common, then one per page from index 2. A failed ASSERT
    // leaves this function but not the caller's loop, so later cases still run.
    ASSERT_GE(tags.size(), 4u);
    const Tag& info = tags[0];
    const Tag& common = tags[1];
    EXPECT_EQ(info.num("smooth"), 0);
    // Where the glyph (coverage or distance) is: alpha, or the colours on
    // an opaque page.
    EXPECT_EQ(common.num("alphaChnl"), o.opaque ? 4 : 0);
    for (const char* k : {"redChnl", "greenChnl", "blueChnl"}) EXPECT_EQ(common.num(k), o.opaque ? 0 : 4) << k;

    Reference ft(o, c.mode);
    // The ascender is in 1/64 pixel and is rounded up: 1900 gives 1963 >> 6 = 30. The yoffset
    // check below builds on this value.
    const int base = static_cast<int>((ft.first()->size->metrics.ascender + 63) >> 6);
    EXPECT_EQ(common.num("base"), base);
    const int W = common.num("scaleW"), H = common.num("scaleH"), pages = common.num("pages");
    const std::string dir = std::filesystem::path(o.output).parent_path();
    std::vector<Rgba> images(static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        ASSERT_TRUE(decodePng(readBytes(dir + "/" + tags[static_cast<size_t>(2 + p)].values.at("file")),
                              images[static_cast<size_t>(p)]));
    }
    std::vector<std::vector<bool>> inside(static_cast<size_t>(pages), std::vector<bool>(static_cast<size_t>(W) * H));
    // The descriptor is expected to list its characters once each in ascending order, so the
    // requested codes are brought into that form. k only moves forward, and a missing or misplaced
    // character shows up as a wrong id.
    std::vector<uint32_t> codes = o.chars;
    sortUnique(codes);
    size_t k = 0;
    for (uint32_t code : codes) {
        const Bitmap e = ft.glyph(code);
        ASSERT_TRUE(e.found) << code;
        while (k < tags.size() && tags[k].name != "char") ++k;
        ASSERT_LT(k, tags.size());
        const Tag& ch = tags[k++];
        SCOPED_TRACE("U+" + std::to_string(code));
        ASSERT_EQ(ch.num("id"), static_cast<int>(code));
        const int x = ch.num("x"), y = ch.num("y"), w = ch.num("width"), h = ch.num("height"), page = ch.num("page");
        // Padding runs top, right, bottom, left. With 1, 2, 3, 4 the rectangle is 6 wider and 4
        // higher than the glyph, and its offsets move 4 to the left and 1 up.
        EXPECT_EQ(w, e.width + o.padding[1] + o.padding[3]);
        EXPECT_EQ(h, e.rows + o.padding[0] + o.padding[2]);
        EXPECT_EQ(ch.num("xoffset"), e.left - o.padding[3]);
        EXPECT_EQ(ch.num("yoffset"), base - e.top - o.padding[0]);
        EXPECT_EQ(ch.num("xadvance"), e.xadvance);
        // Checked before any pixel is read, because the coordinates index both the image and the
        // inside map.
        ASSERT_TRUE(page >= 0 && page < pages && x + w <= W && y + h <= H);
        const Rgba& img = images[static_cast<size_t>(page)];
        for (int yy = 0; yy < h; ++yy) {
            for (int xx = 0; xx < w; ++xx) {
                const int gx = xx - o.padding[3], gy = yy - o.padding[0];
                // Pixels in the padding lie outside the glyph's own box and count as uncovered, so
                // they must show what an empty pixel shows.
                const int a = gx >= 0 && gy >= 0 && gx < e.width && gy < e.rows
                                  ? e.px[static_cast<size_t>(gy * e.width + gx)]
                                  : 0;
                inside[static_cast<size_t>(page)][static_cast<size_t>((y + yy) * W + x + xx)] = true;
                uint8_t want[4];
                if (!o.opaque) {
                    want[0] = static_cast<uint8_t>(o.colour >> 16), want[1] = static_cast<uint8_t>(o.colour >> 8);
                    want[2] = static_cast<uint8_t>(o.colour), want[3] = static_cast<uint8_t>(a);
                } else {
                    for (int n = 0; n < 3; ++n) want[n] = mix(o.colour, o.background, 16 - 8 * n, a);
                    want[3] = 255;
                }
                const uint8_t* px = img.at(x + xx, y + yy);
                ASSERT_TRUE(std::equal(want, want + 4, px))
                    << "pixel " << xx << "," << yy << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2])
                    << " " << int(px[3]) << ", want " << int(want[0]) << " " << int(want[3]);
                // The pixel has already matched want, so a two-valued a means the exported glyph
                // has no partly covered edges either.
                if (c.mode == Mode::Mono) {
                    ASSERT_TRUE(a == 0 || a == 255);
                }
            }
        }
    }
    // Outside the rectangles: nothing, or an opaque page's background.
    const uint32_t background = o.background;
    for (int p = 0; p < pages; ++p) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Index y * W + x is the layout the glyph loop used for its marks. Both loops have
                // to agree on it.
                if (inside[static_cast<size_t>(p)][static_cast<size_t>(y * W + x)]) continue;
                const uint8_t* px = images[static_cast<size_t>(p)].at(x, y);
                if (!o.opaque) {
                    ASSERT_EQ(px[3], 0) << x << "," << y;
                } else {
                    const uint8_t want[4] = {static_cast<uint8_t>(background >> 16),
                                             static_cast<uint8_t>(background >> 8), static_cast<uint8_t>(background),
                                             255};
                    ASSERT_TRUE(std::equal(want, want + 4, px)) << x << "," << y;
                }
            }
        }
    }
}

class GlyphModes : public InTempDir {};

TEST_F(GlyphModes, PixelsAndMetricsAreFreeTypesMonochromeGlyphs) {
    const std::vector<Case> cases = {
        {"mono: 32..126 at 32 px, coloured on transparent", Mode::Mono,
         [](ExportOptions& o) { o.colour = 0x3366CC; }},
        {"mono: 13 px, padding, opaque page", Mode::Mono,
         [](ExportOptions& o) {
             o.pixels = 13;
             // Four different values, so that a mix-up of two sides changes a size or an offset.
             o.padding[0] = 1, o.padding[1] = 2, o.padding[2] = 3, o.padding[3] = 4;
             o.opaque = true;
             o.colour = 0xF0E0D0;
             o.background = 0x102030;
         }},
        {"mono: 12 pt at 96 dpi, fallback font for CJK", Mode::Mono,
         [](ExportOptions& o) {
             // 12 pt at the 96 dpi of the case's name is 12 * 96 / 72 = 16 pixels. The added font
             // comes after those already there, so it serves the codes they lack.
             o.usePoints = true;
             o.points = 12;
             o.fonts.push_back(kCjk);
             o.chars = {65, 103, 0x4E00, 0x6C34};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index names its output. The subtraction works because c is a reference into
        // cases; with a copy the pointers would be unrelated.
        const std::string sub = std::to_string(&c - cases.data()), dir = path(sub);
        ExportOptions o = caseOptions(sub);
        c.set(o);
        // Set after the case's own changes and derived from its mode, so the exporter and
        // Reference work in the same mode.
        o.mono = c.mode == Mode::Mono;
        const ExportResult r = runExport(o);
        ASSERT_TRUE(r.ok) << r.error;
        checkExport(o, c);
    }
}

TEST_F(GlyphModes, ModeOptionsWithValuesOrWithTheFolderFormatAreRefused) {
    const std::string out = path("f");
    // Each row pairs arguments with the name of one option. In the folder rows that is the glyph
    // option which does not go with the format, not --format itself.
    const UsageRows rows = {
        {{"--mono=1"}, "--mono"},
        {{"--kerning=yes"}, "--kerning"},
        {{"--format", "folder", "--mono"}, "--mono"},
        {{"--format", "folder", "--sdf", "4"}, "--sdf"},
        {{"--format", "folder", "--kerning"}, "--kerning"},
    };
    expectUsageErrors(rows, out);
    const RunResult help = runProgram({"--help"}, dir_.string());
    for (const char* word : {"--kerning", "--mono"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
