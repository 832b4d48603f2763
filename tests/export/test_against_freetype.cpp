// Whole exports checked against FreeType's own rendering: every metric of
// every character, every pixel of every page, rectangle bounds and spacing,
// page sizes and count, fallback fonts and characters no font has.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <functional>
#include <set>

#include "export/charset.h"
#include "export/export_run.h"
#include "export/glyphs.h"
#include "export_fixture.h"

namespace {

// Runs the exporter and compares its output with glyphs rendered separately through FreeType. A
// test fills an ExportOptions, calls runExport and hands options and result to checkExport, which
// reads the descriptor and decodes the pages back from disk. There it walks the sorted character
// codes and the char tags side by side, asking FreeTypeFonts for the expected glyph of each code,
// and marks the pixels that rectangles cover so that a later scan can check the rest. The last
// test needs no FreeType: it compares the files of runs with different worker counts.
struct Case {
    const char* name;
    // Edits the options that caseOptions made, so a case states only what differs from them.
    std::function<void(ExportOptions&)> set;
    // Must be in ascending order, since checkExport gathers the missing codes from a sorted list
    // and compares the vectors element by element.
    std::vector<uint32_t> expectMissing;
    int minPages = 1;
};

// Expected metrics and coverage of one character, straight from FreeType.
struct Expected {
    bool found = false;
    int width = 0, rows = 0, left = 0, top = 0, xadvance = 0;
    std::vector<uint8_t> coverage;
};

class FreeTypeFonts {
public:
    explicit FreeTypeFonts(const ExportOptions& o) {
        FT_Init_FreeType(&lib_);
        // Nothing here sets a size: the metrics and bitmaps below are taken at the size the faces
        // come back with.
        faces_ = openExportFaces(lib_, o);
    }
    ~FreeTypeFonts() {
        // Faces go before the library, because FT_Done_FreeType destroys the faces still attached
        // to it and their handles would then be stale.
        for (FT_Face f : faces_) FT_Done_Face(f);
        FT_Done_FreeType(lib_);
    }
    FT_Face first() const { return faces_[0]; }
    // Takes the glyph from the first face that maps the code, so the order of the faces is the
    // fallback order. If none does, the result keeps found false and zero metrics. The checks
    // inside are EXPECT and not ASSERT because an ASSERT cannot return from a function with a
    // result.
    Expected glyph(uint32_t code) const {
        Expected e;
        for (FT_Face face : faces_) {
            // Index 0 is FreeType's answer for an unmapped code. Without this test FT_Load_Char
            // would succeed with the font's missing-glyph shape and no fallback would be tried.
            if (FT_Get_Char_Index(face, code) == 0) continue;
            EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
            const FT_Bitmap& bm = face->glyph->bitmap;
            EXPECT_EQ(bm.pixel_mode, FT_PIXEL_MODE_GRAY);
            e.found = true;
            e.width = static_cast<int>(bm.width);
            e.rows = static_cast<int>(bm.rows);
            e.left = face->glyph->bitmap_left;
            e.top = face->glyph->bitmap_top;
            // Advances are in 64ths of a pixel, and adding 32 rounds to the nearest: 600 (9.375
            // px) gives 632 >> 6 = 9, while 610 (9.53 px) gives 642 >> 6 = 10.
            e.xadvance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            for (int y = 0; y < e.rows; ++y) {
                // Bitmap rows lie pitch bytes apart, which can be more than the width. The copy
                // drops the gap, so checkExport can index by gy * width + gx. It has to be a copy,
                // as the face's next load reuses the glyph slot.
                for (int x = 0; x < e.width; ++x) e.coverage.push_back(bm.buffer[y * bm.pitch + x]);
            }
            return e;
        }
        return e;
    }

private:
    FT_Library lib_ = nullptr;
    std::vector<FT_Face> faces_;
};

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass that
// test too, hence v > 0.
bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Blends one 8-bit channel, picked by shift, with coverage a from 0 to 255. Adding 127 rounds to
// the nearest: colour 51 over background 32 at a = 128 is (6528 + 4064 + 127) / 255 = 42. At a = 0
// and a = 255 the result is exactly the background or the colour.
uint8_t mix(uint32_t colour, uint32_t background, int shift, int a) {
    const uint32_t c = (colour >> shift) & 255, b = (background >> shift) & 255;
    return static_cast<uint8_t>((c * a + b * (255 - a) + 127) / 255);
}

// Checks the files of a text-form export made with o against FreeType.
void checkExport(const ExportOptions& o, const std::string& dir, const std::vector<uint32_t>& expectMissing,
                 int minPages, const ExportResult& result) {
    const std::vector<Tag> tags = readTextDescriptor(readBytes(o.output + ".fnt"));
    // Fatal, because the tags are read by position from here on: info, common, then the pages.
    ASSERT_GE(tags.size(), 4u);
    const Tag& info = tags[0];
    const Tag& common = tags[1];
    ASSERT_EQ(info.name, "info");
    ASSERT_EQ(common.name, "common");
    FreeTypeFonts ft(o);
    const FT_Face first = ft.first();
    EXPECT_EQ(info.values.at("face"), first->family_name);
    EXPECT_EQ(info.num("size"), first->size->metrics.y_ppem);
    EXPECT_EQ(info.num("unicode"), 1);
    EXPECT_EQ(info.values.at("padding"), std::to_string(o.padding[0]) + "," + std::to_string(o.padding[1]) + "," +
                                             std::to_string(o.padding[2]) + "," + std::to_string(o.padding[3]));
    EXPECT_EQ(info.values.at("spacing"), std::to_string(o.spacing[0]) + "," + std::to_string(o.spacing[1]));
    // The base rounds the ascender up, where lineHeight below rounds to the nearest: an ascender
    // of 1857 (29.02 px) gives 1920 >> 6 = 30, a height of 2384 (37.25 px) gives 2416 >> 6 = 37.
    // Both come from the first face, also for glyphs taken from a fallback.
    const int base = static_cast<int>((first->size->metrics.ascender + 63) >> 6);
    EXPECT_EQ(common.num("base"), base);
    EXPECT_EQ(common.num("lineHeight"), static_cast<int>((first->size->metrics.height + 32) >> 6));
    const int W = common.num("scaleW"), H = common.num("scaleH"), pages = common.num("pages");
    EXPECT_GE(pages, minPages);
    // A pageWidth of 0 leaves the size to the exporter, which must then pick powers of two up to
    // 4096.
    if (o.pageWidth > 0) {
        EXPECT_EQ(W, o.pageWidth);
        EXPECT_EQ(H, o.pageHeight);
    } else {
        EXPECT_TRUE(powerOfTwo(W) && powerOfTwo(H) && W <= 4096 && H <= 4096) << W << "x" << H;
    }

    // Pages: exactly NAME_0.png .. NAME_{pages-1}.png beside the descriptor.
    const std::string name = std::filesystem::path(o.output).filename();
    std::vector<Rgba> images(static_cast<size_t>(pages));
    std::set<std::string> expectFiles{name + ".fnt"};
    for (int p = 0; p < pages; ++p) {
        const std::string file = name + "_" + std::to_string(p) + ".png";
        expectFiles.insert(file);
        ASSERT_EQ(tags[static_cast<size_t>(2 + p)].values.at("file"), file);
        ASSERT_TRUE(decodePng(readBytes(dir + "/" + file), images[static_cast<size_t>(p)])) << file;
        // The smallest type that keeps the pixels: grey for grey on grey,
        // grey and alpha or a palette for grey glyphs on transparent pages,
        // a palette for colours.
        auto grey = [](uint32_t c) { return (c >> 16 & 255) == (c >> 8 & 255) && (c >> 8 & 255) == (c & 255); };
        // PNG colour types: 0 is grey, 3 is a palette, 4 is grey with alpha.
        const int type = images[static_cast<size_t>(p)].colourType;
        if (o.opaque && grey(o.colour) && grey(o.background)) EXPECT_EQ(type, 0);
        else if (!o.opaque && grey(o.colour)) EXPECT_TRUE(type == 3 || type == 4) << type;
        else EXPECT_EQ(type, 3);
        // scaleW x scaleH is every page's size, the last's too: readers map
        // every page's coordinates by it.
        EXPECT_EQ(images[static_cast<size_t>(p)].width, W);
        EXPECT_EQ(images[static_cast<size_t>(p)].height, H);
    }
    std::set<std::string> actualFiles;
    // The whole directory is listed, so a stray file fails the check as surely as a lacking one.
    // The directory must hold nothing but this export when checkExport runs.
    for (const auto& e : std::filesystem::directory_iterator(dir)) actualFiles.insert(e.path().filename());
    EXPECT_EQ(actualFiles, expectFiles);

    // The characters asked for, in id order, minus the missing ones.
    std::vector<uint32_t> codes = o.chars;
    // The options may list codes in any order; the walk below relies on ascending ids without
    // repeats.
    sortUnique(codes);
    std::vector<uint32_t> missing;
    std::vector<Tag> chars;
    for (const Tag& t : tags) {
        if (t.name == "char") chars.push_back(t);
    }
    // Each page at its own size (the last may be smaller than scaleW x scaleH).
    std::vector<std::vector<bool>> covered(static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        const Rgba& img = images[static_cast<size_t>(p)];
        // One flag per pixel, row after row, set while the rectangles are compared and read by the
        // scan of the remaining pixels.
        covered[static_cast<size_t>(p)].assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height), false);
    }
    struct Rect {
        int x, y, w, h, page;
    };
    std::vector<Rect> rects;
    // k moves on only for codes that a font has, so it stays in step with the char tags. A
    // character wrongly left out or added shows up as an id mismatch or in the final count.
    size_t k = 0;
    for (uint32_t code : codes) {
        const Expected e = ft.glyph(code);
        if (!e.found) {
            missing.push_back(code);
            continue;
        }
        ASSERT_LT(k, chars.size());
        const Tag& c = chars[k++];
        SCOPED_TRACE("U+" + std::to_string(code));
        ASSERT_EQ(c.num("id"), static_cast<int>(code));
        const int x = c.num("x"), y = c.num("y"), w = c.num("width"), h = c.num("height"), page = c.num("page");
        // Padding is ordered top, right, bottom, left. With 1, 2, 3, 4, a 7 x 9 glyph needs a
        // rectangle of 7 + 2 + 4 = 13 by 9 + 1 + 3 = 13. A glyph without pixels is still expected
        // to have the padding as its size.
        EXPECT_EQ(w, e.width + o.padding[1] + o.padding[3]);
        EXPECT_EQ(h, e.rows + o.padding[0] + o.padding[2]);
        // The offsets place the padded rectangle, not the glyph: left 1 with left padding 4 gives
        // -3. Vertically FreeType measures top upwards from the baseline and the descriptor
        // downwards from the line top, so base 13, top 10 and top padding 1 give 2.
        EXPECT_EQ(c.num("xoffset"), e.left - o.padding[3]);
        EXPECT_EQ(c.num("yoffset"), base - e.top - o.padding[0]);
        EXPECT_EQ(c.num("xadvance"), e.xadvance);
        EXPECT_EQ(c.num("chnl"), 15);
        // Page and rectangle are checked fatally before they serve as indexes into the images and
        // the flags.
        ASSERT_TRUE(page >= 0 && page < pages);
        const Rgba& img = images[static_cast<size_t>(page)];
        ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= img.width && y + h <= img.height) << x << "," << y << " " << w << "x" << h;
        rects.push_back({x, y, w, h, page});
        for (int yy = 0; yy < h; ++yy) {
            for (int xx = 0; xx < w; ++xx) {
                // Position inside the bare glyph. It is negative in the left and top padding and
                // past the glyph's size in the right and bottom padding, where the coverage has to
                // be 0.
                const int gx = xx - o.padding[3], gy = yy - o.padding[0];
                const int a = gx >= 0 && gy >= 0 && gx < e.width && gy < e.rows
                                  ? e.coverage[static_cast<size_t>(gy * e.width + gx)]
                                  : 0;
                const uint8_t* px = img.at(x + xx, y + yy);
                covered[static_cast<size_t>(page)][static_cast<size_t>((y + yy) * img.width + x + xx)] = true;
                // On a transparent page the glyph colour is expected unblended in the whole
                // rectangle, even where alpha is 0, and the coverage goes into alpha alone. On an
                // opaque page the coverage is blended into the colour and alpha stays 255.
                const uint8_t want[4] = {
                    o.opaque ? mix(o.colour, o.background, 16, a) : static_cast<uint8_t>(o.colour >> 16),
                    o.opaque ? mix(o.colour, o.background, 8, a) : static_cast<uint8_t>(o.colour >> 8),
                    o.opaque ? mix(o.colour, o.background, 0, a) : static_cast<uint8_t>(o.colour),
                    static_cast<uint8_t>(o.opaque ? 255 : a)};
                ASSERT_TRUE(std::equal(want, want + 4, px))
                    << "pixel " << xx << "," << yy << " of the rectangle: " << int(px[0]) << " " << int(px[1])
                    << " " << int(px[2]) << " " << int(px[3]) << ", want alpha " << int(want[3]);
            }
        }
    }
    // Catches char tags left over after the last code asked for.
    EXPECT_EQ(k, chars.size());
    EXPECT_EQ(missing, expectMissing);
    EXPECT_EQ(result.missing, expectMissing);

    // Outside every rectangle: nothing (transparent) or the background.
    for (int p = 0; p < pages; ++p) {
        const int pw = images[static_cast<size_t>(p)].width, ph = images[static_cast<size_t>(p)].height;
        for (int y = 0; y < ph; ++y) {
            for (int x = 0; x < pw; ++x) {
                if (covered[static_cast<size_t>(p)][static_cast<size_t>(y * pw + x)]) continue;
                const uint8_t* px = images[static_cast<size_t>(p)].at(x, y);
                if (o.opaque) {
                    ASSERT_EQ(px[0], (o.background >> 16) & 255) << x << "," << y;
                    ASSERT_EQ(px[1], (o.background >> 8) & 255);
                    ASSERT_EQ(px[2], o.background & 255);
                    ASSERT_EQ(px[3], 255);
                } else {
                    // Colour is not compared here, unlike inside the rectangles: a fully
                    // transparent pixel may hold any.
                    ASSERT_EQ(px[3], 0) << x << "," << y;
                }
            }
        }
    }

    // Rectangles with area keep the spacing from each other.
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const Rect& a = rects[i];
            const Rect& b = rects[j];
            // Rectangles without area cover no pixels, so they may share a position with others.
            if (a.page != b.page || a.w == 0 || a.h == 0 || b.w == 0 || b.h == 0) continue;
            // A gap along one axis is enough. With horizontal spacing 3, a rectangle at x 0 of
            // width 10 lets its right neighbour start at 13 or later.
            const bool apart = a.x + a.w + o.spacing[0] <= b.x || b.x + b.w + o.spacing[0] <= a.x ||
                               a.y + a.h + o.spacing[1] <= b.y || b.y + b.h + o.spacing[1] <= a.y;
            ASSERT_TRUE(apart) << "rectangles " << i << " and " << j;
        }
    }
}

class AgainstFreeType : public InTempDir {};

TEST_F(AgainstFreeType, EveryMetricAndPixelOfEachCase) {
    const std::vector<Case> cases = {
        {"defaults: 32..126 at 32 px, white on transparent", [](ExportOptions&) {}, {}},
        {"13 px with padding and no spacing",
         [](ExportOptions& o) {
             o.pixels = 13;
             // Four different values, so that swapped sides cannot cancel out.
             o.padding[0] = 1, o.padding[1] = 2, o.padding[2] = 3, o.padding[3] = 4;
             o.spacing[0] = o.spacing[1] = 0;
         },
         {}},
        {"12 pt at 96 dpi, coloured glyphs on an opaque background",
         [](ExportOptions& o) {
             o.usePoints = true;
             o.points = 12;
             // A point is 1/72 inch, so this asks for 12 * 96 / 72 = 16 pixels.
             o.dpi = 96;
             o.colour = 0x3366CC;
             o.opaque = true;
             o.background = 0x201008;
         },
         {}},
        {"coloured glyphs on a transparent page, Latin-1 at 20 px",
         [](ExportOptions& o) {
             o.pixels = 20;
             o.colour = 0xFF8000;
             o.chars = range(32, 126);
             for (uint32_t c : range(160, 255)) o.chars.push_back(c);
         },
         {}},
        {"a fixed page too small for one: several pages, wide spacing",
         [](ExportOptions& o) {
             o.pageWidth = 128;
             o.pageHeight = 64;
             o.spacing[0] = 3, o.spacing[1] = 2;
             o.padding[0] = o.padding[1] = o.padding[2] = o.padding[3] = 1;
         },
         {},
         3},
        {"fallback font for CJK, and characters no font has",
         [](ExportOptions& o) {
             // Appended behind the fonts already set, so it serves just the characters they lack.
             o.fonts.push_back(kCjk);
             o.pixels = 24;
             // The two codes without a glyph are given in descending order, while the expected
             // list is ascending.
             o.chars = {65, 66, 0x4E00, 0x4E01, 0x6C34, 0x10FFFD, 0x10FFFC};
         },
         {0x10FFFC, 0x10FFFD}},
        {"serif at 48 px with a descender-heavy set", [](ExportOptions& o) {
             o.fonts = {kSerif};
             o.pixels = 48;
             o.chars = {103, 106, 112, 113, 121, 81, 74, 40, 41, 0xC5, 0xE7};
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index names its output. The loop variable must stay a reference, or the
        // address arithmetic would not point into cases.
        const std::string sub = std::to_string(&c - cases.data()), dir = path(sub);
        ExportOptions o = caseOptions(sub);
        c.set(o);
        const ExportResult r = runExport(o);
        ASSERT_TRUE(r.ok) << r.error;
        // A failed ASSERT inside checkExport leaves that function alone, so the loop still goes on
        // to the next case.
        checkExport(o, dir, c.expectMissing, c.minPages, r);
    }
}

// Characters that fill more than one 4096x4096 page: several pages of one
// power-of-two size, covering no more than pages of the largest size do.
TEST_F(AgainstFreeType, SetsPastOnePageGoOnToSeveralPagesOfOneSize) {
    ExportOptions o;
    o.fonts = {kCjk};
    o.pixels = 96;
    // With both ends counted these are 2000 codes. At 96 x 96 pixels each they would take
    // 18,432,000 pixels, more than the 16,777,216 of one 4096 x 4096 page.
    o.chars = range(0x4E00, 0x4E00 + 1999);
    o.output = path("big");
    const ExportResult r = runExport(o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(r.pages, 2);
    EXPECT_EQ(r.lastWidth, r.pageWidth);
    EXPECT_EQ(r.lastHeight, r.pageHeight);
    // Has to come before the second export, whose files land in the same directory and would break
    // the comparison of file names.
    checkExport(o, dir_.string(), {}, 2, r);
    ExportOptions largest = o;
    largest.pageWidth = largest.pageHeight = 4096;
    largest.output = path("largest");
    const ExportResult l = runExport(largest);
    ASSERT_TRUE(l.ok) << l.error;
    // Computed in 64 bits because 4096 * 4096 * 128 pages already reaches 2^31, past a 32-bit int.
    EXPECT_LE(int64_t{r.pageWidth} * r.pageHeight * r.pages, int64_t{4096} * 4096 * l.pages);
}

// Byte for byte the same files, whatever the number of render threads, for
// every page shape (the binary form once), past one page too.
TEST_F(AgainstFreeType, OutputDoesNotDependOnTheWorkerCount) {
    struct Case {
        ExportFormat format;
        PageShape shape;
        int32_t maxPage;
    };
    const Case cases[] = {{ExportFormat::Text, PageShape::Pot, 4096},       {ExportFormat::Binary, PageShape::Pot, 4096},
                          {ExportFormat::Text, PageShape::SquarePot, 256},  {ExportFormat::Text, PageShape::Tight, 4096},
                          {ExportFormat::Text, PageShape::Tight, 300},      {ExportFormat::Text, PageShape::Square, 4096}};
    for (const Case& c : cases) {
        const ExportFormat format = c.format;
        SCOPED_TRACE(std::to_string(int(c.shape)) + " up to " + std::to_string(c.maxPage));
        std::vector<std::string> outputs;
        for (int workers : {1, 4}) {
            // Worker count and case index together keep the runs apart.
            const std::string dir = path(std::to_string(workers) + "_" + std::to_string(&c - cases));
            std::filesystem::create_directory(dir);
            ExportOptions o;
            o.fonts = {kSans, kCjk};
            o.chars = range(32, 0x24F);
            for (uint32_t code : range(0x4E00, 0x51FF)) o.chars.push_back(code);
            o.pixels = 18;
            o.format = format;
            o.pageShape = c.shape;
            o.maxPageWidth = o.maxPageHeight = c.maxPage;
            o.workers = workers;
            // The base name is the same for both runs because the descriptor contains the page
            // file names; different names would make the bytes differ.
            o.output = dir + "/f";
            const ExportResult r = runExport(o);
            ASSERT_TRUE(r.ok) << r.error;
            std::string all;
            // Cuts off the directory, which differs between the runs, but keeps the file name, so
            // names and order of the files are compared along with their contents.
            for (const std::string& f : r.files) all += f.substr(dir.size()) + "\n" + readBytes(f);
            outputs.push_back(all);
        }
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

}  // namespace
