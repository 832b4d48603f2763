// Outlines, shadows and gradients: every page pixel against a composition
// made here from FreeType's stroker and FreeType's own glyph render, layer by
// layer with source-over; the rectangles' growth and offsets; info outline;
// and colour glyphs of Noto Color Emoji at its strike size and scaled down.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>
#include <functional>
#include <set>

#include "export_fixture.h"

namespace {

constexpr const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// A plane of coverage placed as FreeType places bitmaps (y up).
struct Plane {
    // The bitmap's top left corner lies left pixels right of the pen and top pixels above the
    // baseline. The coverage in a runs row by row from there, width values to a row with no
    // padding, so a.empty() is the test for a plane without pixels.
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<double> a;  // 0..255
    // Turns pen-relative coordinates into a column and row of the plane: with top 10, y = -10 is
    // row 0. Outside the bitmap the coverage is 0, which lets layers of different sizes be sampled
    // over one common box.
    double at(int x, int y) const {  // x right from the pen, y down from the baseline
        const int cx = x - left, cy = y + top;
        if (cx < 0 || cy < 0 || cx >= width || cy >= rows) return 0;
        return a[static_cast<size_t>(cy * width + cx)];
    }
};

// Copies the coverage out, so the plane outlives the glyph slot or the FT_Glyph that owned the
// bitmap.
Plane planeOf(const FT_Bitmap& bm, int left, int top) {
    Plane p{left, top, static_cast<int>(bm.width), static_cast<int>(bm.rows), {}};
    for (int y = 0; y < p.rows; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Rows are pitch bytes apart, which can be more than the width needs.
            const unsigned char* row = bm.buffer + y * bm.pitch;
            // Monochrome bitmaps pack eight pixels to a byte, leftmost in the highest bit: x = 9
            // is bit 6 of byte 1. They become 0 or 255, the same range as grey coverage.
            p.a.push_back(bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255.0 : row[x]);
        }
    }
    return p;
}

struct Looks {
    int outline = 0;
    // Colours here are 0xRRGGBBAA, except background, which is 0xRRGGBB and is shifted up by 8
    // bits where it is used.
    uint32_t outlineColour = 0x000000FF;
    bool shadow = false;
    // Offsets in pixels, dy positive downwards; blur is both the reach of the blur on each side
    // and, divided by 3, its sigma.
    int dx = 0, dy = 0, blur = 0;
    uint32_t shadowColour = 0x00000080;
    bool gradient = false;
    uint32_t top = 0, bottom = 0;
    uint32_t fill = 0xFFFFFFFF;
    bool opaque = false;
    uint32_t background = 0;
    bool mono = false;
};

// k counts from the left, 0 for red to 3 for alpha: k = 1 shifts by 16 and gives green. The result
// is a double so that differences between channels can be negative.
double channel(uint32_t rrggbbaa, int k) { return (rrggbbaa >> (24 - 8 * k)) & 255; }

// Straight source-over of (c, a) onto d, rounded to 8 bits as a page holds
// it; on an opaque d it is (c a + d (255 - a) + 127) / 255.
void over(double d[4], const double c[3], double a) {
    // What still shows of the lower layer: for an opaque d and a = 128 it is 127, the total is
    // 255, and white over black gives 128.
    const double below = d[3] * (255 - a) / 255;
    const double total = a + below;
    // A pixel that stays fully clear keeps the colour it started with. That hidden colour matters,
    // because the test compares colour channels on clear pixels too.
    if (total > 0) {
        for (int k = 0; k < 3; ++k) d[k] = std::nearbyint((c[k] * a + d[k] * below) / total);
    }
    d[3] = std::nearbyint(total);
}

// The expected picture of one glyph: its box and straight RGBA.
struct Picture {
    // left and top are placed as in Plane, top counting upwards from the baseline. rgba holds four
    // values a pixel, and onTheEdge one, in the same row order.
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<double> rgba;
    // Monochrome: pixels whose blurred shadow lies so near half coverage
    // that a rounding of the blur decides whether the shadow is there.
    std::vector<bool> onTheEdge;
};

// A layer's alpha: its colour's scaled by its coverage; monochrome, there
// (255) where both are at least half, else not.
double layerAlpha(const Looks& l, double colourAlpha, double coverage) {
    // A colour alpha of 0x80 is 128 and just passes, so a half-transparent colour is drawn fully
    // opaque in monochrome, while 0x7F would drop the layer.
    if (l.mono) return coverage >= 128 && colourAlpha >= 128 ? 255 : 0;
    return std::nearbyint(colourAlpha * coverage / 255);
}

// The face must already be set to the wanted pixel size, and its glyph slot is overwritten. base
// is the baseline's distance from the top of the line and lineBottom the height of the line; both
// serve only the gradient.
Picture compose(FT_Face face, uint32_t code, const Looks& l, int base, int lineBottom) {
    EXPECT_EQ(FT_Load_Char(face, code, l.mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT), 0);
    FT_Glyph outlineGlyph = nullptr;
    Plane outline;
    const FT_Render_Mode mode = l.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    // The outline has to be taken before FT_Render_Glyph below, which turns the slot's vector
    // outline into a bitmap that can no longer be stroked. FT_Get_Glyph makes a separate copy, so
    // stroking leaves the slot as it was.
    if (l.outline > 0) {
        FT_Stroker stroker;
        FT_Stroker_New(face->glyph->library, &stroker);
        // The radius is in 26.6 fixed point: an outline of 2 pixels is 128.
        FT_Stroker_Set(stroker, l.outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        FT_Get_Glyph(face->glyph, &outlineGlyph);
        // The false picks the outer border. Filled, it is the whole glyph grown by the radius and
        // not just a ring, so the glyph has to be drawn over it later.
        EXPECT_EQ(FT_Glyph_StrokeBorder(&outlineGlyph, stroker, false, true), 0);
        // The last argument, true, here and in the call above destroys the glyph that is replaced,
        // so outlineGlyph owns one object throughout and a single FT_Done_Glyph is enough.
        EXPECT_EQ(FT_Glyph_To_Bitmap(&outlineGlyph, mode, nullptr, true), 0);
        const FT_BitmapGlyph b = reinterpret_cast<FT_BitmapGlyph>(outlineGlyph);
        outline = planeOf(b->bitmap, b->left, b->top);
        FT_Done_Glyph(outlineGlyph);
        FT_Stroker_Done(stroker);
    }
    EXPECT_EQ(FT_Render_Glyph(face->glyph, mode), 0);
    const Plane glyph = planeOf(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top);
    Picture p;
    // Rounds 26.6 to the nearest pixel: 15.5 pixels is 992, plus 32 is 1024, giving 16. Outline
    // and shadow leave the advance alone.
    p.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);

    // The shadow: glyph and outline together, offset, then a Gaussian of
    // sigma blur / 3 over taps -blur..blur.
    Plane shadow;
    std::vector<double> exactShadow;  // before rounding
    // Without the second test a space with a blur of 4 would get an 8 by 8 plane of zeros, and its
    // expected box would grow from nothing to that size.
    if (l.shadow && !glyph.a.empty()) {  // an empty glyph casts none
        // With an outline, the grown shape sets the extent of the shadow, since it reaches further
        // than the glyph on every side.
        const Plane& src = l.outline > 0 ? outline : glyph;
        // The blur widens the plane on all sides, and dy is subtracted because top counts upwards.
        // With dx 2, dy 3 and blur 4, a source at left 1, top 17, width 12 gives left -1, top 18,
        // width 20.
        shadow = Plane{src.left + l.dx - l.blur, src.top - l.dy + l.blur, src.width + 2 * l.blur,
                       src.rows + 2 * l.blur, {}};
        std::vector<double> g;
        double sum = 0;
        for (int k = -l.blur; k <= l.blur; ++k) {
            // A blur of 0 would divide 0 by 0, so its one tap is simply 1. For a blur of 4 the
            // outermost tap is exp(-4.5), about 0.011.
            g.push_back(l.blur == 0 ? 1 : std::exp(-k * k / (2 * (l.blur / 3.0) * (l.blur / 3.0))));
            sum += g.back();
        }
        for (int y = 0; y < shadow.rows; ++y) {
            for (int x = 0; x < shadow.width; ++x) {
                double v = 0;
                for (int j = -l.blur; j <= l.blur; ++j) {
                    for (int i = -l.blur; i <= l.blur; ++i) {
                        // Column x of the shadow has its centre tap on source column x - blur. dx
                        // and dy do not appear, as they are already in the shadow plane's left and
                        // top.
                        const int sx = x - l.blur + i - 0, sy = y - l.blur + j;
                        // source pixel in src's own columns and rows
                        const int gx = src.left + sx, gy = sy - src.top;
                        // Joins the two coverages as 1 - (1 - outline)(1 - glyph), so overlapping
                        // edges add up without passing 255: 128 and 128 give 191.75. Taps beyond
                        // the source read 0 and make the shadow fade out.
                        const double gv = l.outline > 0 ? 255 - (255 - outline.at(gx, gy)) * (255 - glyph.at(gx, gy)) / 255
                                                        : glyph.at(gx, gy);
                        v += gv * g[static_cast<size_t>(i + l.blur)] * g[static_cast<size_t>(j + l.blur)];
                    }
                }
                // The two-dimensional kernel is the product of the row and column taps, so its
                // weights add up to sum squared. The unrounded value is kept for the half coverage
                // test further down.
                exactShadow.push_back(v / (sum * sum));
                shadow.a.push_back(std::nearbyint(v / (sum * sum)));
            }
        }
    }
    // The box around every layer with pixels.
    bool any = false;
    // The box is in pixels with y down from the baseline, x1 and y1 exclusive. For a glyph with no
    // pixels all four stay 0 and the picture is empty.
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The casts give the list's pointers one type, as &glyph is already a pointer to const.
    for (const Plane* pl : {&glyph, static_cast<const Plane*>(&outline), static_cast<const Plane*>(&shadow)}) {
        // An empty plane has left and top 0; counting it would stretch the box to the pen
        // position.
        if (pl->a.empty()) continue;
        x0 = any ? std::min(x0, pl->left) : pl->left;
        x1 = any ? std::max(x1, pl->left + pl->width) : pl->left + pl->width;
        y0 = any ? std::min(y0, -pl->top) : -pl->top;
        y1 = any ? std::max(y1, -pl->top + pl->rows) : -pl->top + pl->rows;
        any = true;
    }
    p.left = x0;
    p.top = -y0;
    p.width = x1 - x0;
    p.rows = y1 - y0;
    for (int y = y0; y < y1; ++y) {
        double fill[4];
        for (int k = 0; k < 4; ++k) {
            // The gradient runs over the whole line and not over each glyph, sampled at pixel
            // centres: with base 20 and lineBottom 25, y = -20 gives t = 0.5 / 25 = 0.02. The
            // clamp holds the end colours for rows that an outline or shadow adds outside the
            // line.
            const double t = std::clamp((base + y + 0.5) / lineBottom, 0.0, 1.0);
            fill[k] = l.gradient ? std::nearbyint(channel(l.top, k) + (channel(l.bottom, k) - channel(l.top, k)) * t)
                                 : channel(l.fill, k);
        }
        for (int x = x0; x < x1; ++x) {
            double d[4];
            // The colour hidden under clear pixels: the outline's if there is one, else the fill
            // of this row. Soft edges and untouched pixels of the rectangle then carry the colour
            // of the layer nearest to them. The low byte is not read.
            const uint32_t clear = l.outline > 0 ? l.outlineColour : static_cast<uint32_t>(fill[0]) << 24 |
                                                                        static_cast<uint32_t>(fill[1]) << 16 |
                                                                        static_cast<uint32_t>(fill[2]) << 8;
            for (int k = 0; k < 3; ++k) d[k] = l.opaque ? channel(l.background << 8, k) : channel(clear, k);
            d[3] = l.opaque ? 255 : 0;
            // The layers go on from the bottom up: shadow, outline, glyph. Each call to over
            // rounds to 8 bits, so the order and the number of steps both affect the result.
            if (l.shadow) {
                const double c[3] = {channel(l.shadowColour, 0), channel(l.shadowColour, 1), channel(l.shadowColour, 2)};
                over(d, c, layerAlpha(l, channel(l.shadowColour, 3), shadow.at(x, y)));
                const int sx = x - shadow.left, sy = y + shadow.top;
                // Guards the index into exactShadow below, since the box can be larger than the
                // shadow plane.
                const bool inside = sx >= 0 && sy >= 0 && sx < shadow.width && sy < shadow.rows;
                // Marks exact values between 126 and 129, where the rounding of a blur can fall on
                // either side of the 128 threshold in layerAlpha. Both branches push one entry a
                // pixel, which keeps this in step with rgba.
                p.onTheEdge.push_back(l.mono && l.blur > 0 && inside &&
                                      std::abs(exactShadow[static_cast<size_t>(sy * shadow.width + sx)] - 127.5) < 1.5);
            } else {
                p.onTheEdge.push_back(false);
            }
            if (l.outline > 0) {
                const double c[3] = {channel(l.outlineColour, 0), channel(l.outlineColour, 1),
                                     channel(l.outlineColour, 2)};
                over(d, c, layerAlpha(l, channel(l.outlineColour, 3), outline.at(x, y)));
            }
            over(d, fill, layerAlpha(l, fill[3], glyph.at(x, y)));
            p.rgba.insert(p.rgba.end(), d, d + 4);
        }
    }
    return p;
}

// args and looks state the same options twice, once for the program and once for compose, and have
// to be changed together.
struct Case {
    const char* name;
    std::vector<std::string> args;
    Looks looks;
    int alphaSlack = 0;  // a blurred shadow's rounding
};

class GlyphLooksTest : public InTempDir {};

TEST_F(GlyphLooksTest, EveryPagePixelIsTheLayersComposedOverEachOther) {
    // Colours given with six digits are expected with alpha FF. The bound 128x128 has to stay the
    // last argument of its cases, because the test recognises cases with several pages by
    // args.back().
    const std::vector<Case> cases = {
        {"outline 1", {"--outline", "1"}, Looks{.outline = 1}},
        {"outline 2 red", {"--outline", "2:FF0000"}, Looks{.outline = 2, .outlineColour = 0xFF0000FF}},
        {"outline 5 half", {"--outline", "5:00FF0080"}, Looks{.outline = 5, .outlineColour = 0x00FF0080}},
        {"sharp shadow", {"--shadow", "3,-2"}, Looks{.shadow = true, .dx = 3, .dy = -2}},
        {"blurred shadow under an outline", {"--outline", "2:102030", "--shadow", "2,3,4:0000FFC0"},
         Looks{.outline = 2, .outlineColour = 0x102030FF, .shadow = true, .dx = 2, .dy = 3, .blur = 4,
               .shadowColour = 0x0000FFC0},
         1},
        {"gradient", {"--gradient", "FFFF00:FF000080"}, Looks{.gradient = true, .top = 0xFFFF00FF, .bottom = 0xFF000080}},
        {"outline on a background", {"--outline", "2:FF0000", "--background", "204060", "--colour", "FFFF00"},
         Looks{.outline = 2, .outlineColour = 0xFF0000FF, .fill = 0xFFFF00FF, .opaque = true, .background = 0x204060}},
        {"mono outline", {"--outline", "2", "--mono"}, Looks{.outline = 2, .mono = true}},
        // The blurred shadow is there or not at half coverage, as the glyph
        // and outline are; half its colour's alpha is enough.
        {"mono outline over a blurred shadow", {"--outline", "1:FF0000", "--shadow", "2,2,3:0000FF80", "--mono"},
         Looks{.outline = 1, .outlineColour = 0xFF0000FF, .shadow = true, .dx = 2, .dy = 2, .blur = 3,
               .shadowColour = 0x0000FF80, .mono = true}},
        {"outline on two pages", {"--outline", "3", "--page", "128x128"}, Looks{.outline = 3}},
        {"shadow on several tight pages", {"--shadow", "1,1,1", "--page-shape", "tight", "--max-page", "128x128"},
         Looks{.shadow = true, .dx = 1, .dy = 1, .blur = 1}, 1},
    };
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, kSans, 0, &face), 0);
    // Must agree with the --size 24 given to the program, or every rectangle differs.
    FT_Set_Pixel_Sizes(face, 0, 24);
    // Both parts of the line height are rounded up to whole pixels: 22.3 pixels is 1427 in 26.6,
    // plus 63 is 1490, giving 23. The descender is negative below the baseline, hence the sign
    // change.
    const int base = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int lineBottom = base + static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range includes the space, which covers the glyph without pixels.
        std::vector<std::string> args = {"--font", kSans, "--size", "24", "--chars", "32-126", "--output",
                                         path("f"), "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = runProgram(args, dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<Tag> tags = readTextDescriptor(readBytes(path("f.fnt")));
        EXPECT_EQ(tags[0].num("outline"), c.looks.outline);
        const int pages = tags[1].num("pages");
        if (c.args.back() == "128x128") {  // several pages
            EXPECT_GE(pages, 2);
        }

        std::vector<Rgba> images(static_cast<size_t>(pages));
        for (int p = 0; p < pages; ++p) {
            ASSERT_TRUE(decodePng(readBytes(path("f_" + std::to_string(p) + ".png")), images[static_cast<size_t>(p)]));
        }
        if (std::find(c.args.begin(), c.args.end(), "tight") != c.args.end()) {  // pages of one size below the bound
            ASSERT_GE(pages, 2);
            for (const Rgba& img : images) {
                EXPECT_EQ(img.width, tags[1].num("scaleW"));
                EXPECT_EQ(img.height, tags[1].num("scaleH"));
            }
        }
        std::vector<std::vector<bool>> inRect(static_cast<size_t>(pages));
        for (int p = 0; p < pages; ++p) {
            const Rgba& img = images[static_cast<size_t>(p)];
            // One flag for each page pixel, set when a glyph's rectangle covers it; the pixels
            // left over are checked against the clear colour at the end.
            inRect[static_cast<size_t>(p)].assign(static_cast<size_t>(img.width * img.height), false);
        }
        int worst = 0;
        for (const Tag& t : tags) {
            if (t.name != "char") continue;
            const uint32_t code = static_cast<uint32_t>(t.num("id"));
            const Picture e = compose(face, code, c.looks, base, lineBottom);
            // Width and height stop the test at once, since the loops below use them to index both
            // the page and the picture; a wrong offset or advance is only recorded.
            ASSERT_EQ(t.num("width"), e.width) << code;
            ASSERT_EQ(t.num("height"), e.rows) << code;
            EXPECT_EQ(t.num("xoffset"), e.left) << code;
            // yoffset runs from the top of the line down to the box: with base 23 and a box top of
            // 17 it is 6. A shadow or outline that raises the box makes it smaller.
            EXPECT_EQ(t.num("yoffset"), base - e.top) << code;
            EXPECT_EQ(t.num("xadvance"), e.advance) << code;
            const Rgba& img = images[static_cast<size_t>(t.num("page"))];
            for (int y = 0; y < e.rows; ++y) {
                for (int x = 0; x < e.width; ++x) {
                    const int px = t.num("x") + x, py = t.num("y") + y;
                    inRect[static_cast<size_t>(t.num("page"))][static_cast<size_t>(py * img.width + px)] = true;
                    const uint8_t* got = img.at(px, py);
                    const double* want = &e.rgba[static_cast<size_t>((y * e.width + x) * 4)];
                    // Skipped only after inRect is set, so the pixel does not count as outside all
                    // rectangles.
                    if (e.onTheEdge[static_cast<size_t>(y * e.width + x)]) continue;
                    ASSERT_LE(std::abs(got[3] - want[3]), c.alphaSlack) << "U+" << code << " at " << x << "," << y;
                    if (got[3] == 0 && want[3] > 1) continue;
                    for (int k = 0; k < 3; ++k) {
                        const int diff = static_cast<int>(std::abs(got[k] - want[k]));
                        worst = std::max(worst, diff);
                        // A blurred shadow's alpha may be one off; on a partly clear pixel that
                        // moves the mixed colour by up to 255 / alpha per level.
                        const double slack = 1 + c.alphaSlack * 2 * 255.0 / std::max(1.0, want[3]);
                        ASSERT_LE(diff, slack)
                            << "U+" << code << " at " << x << "," << y << " channel " << k;
                    }
                }
            }
        }
        if (c.looks.mono) {
            for (const Rgba& img : images) {
                for (int y = 0; y < img.height; ++y) {
                    for (int x = 0; x < img.width; ++x) {
                        ASSERT_TRUE(img.at(x, y)[3] == 0 || img.at(x, y)[3] == 255) << x << "," << y;
                    }
                }
            }
        }
        // Outside every rectangle: the background, or clear in the colour
        // nearest the glyph.
        const uint32_t clear = c.looks.opaque ? (c.looks.background << 8 | 0xFF)
                               : c.looks.outline > 0 ? (c.looks.outlineColour & 0xFFFFFF00)
                               : c.looks.gradient ? (c.looks.top & 0xFFFFFF00) : (c.looks.fill & 0xFFFFFF00);
        for (int p = 0; p < pages; ++p) {
            const Rgba& img = images[static_cast<size_t>(p)];
            for (int y = 0; y < img.height; ++y) {
                for (int x = 0; x < img.width; ++x) {
                    // Inside a rectangle a clear gradient pixel has the colour of its row, but out
                    // here the top colour holds for the whole page, which is why the two areas are
                    // compared separately.
                    if (inRect[static_cast<size_t>(p)][static_cast<size_t>(y * img.width + x)]) continue;
                    const uint8_t* got = img.at(x, y);
                    // Packed in the order of the Looks colours, so a background of 0x204060 has to
                    // read back as 0x204060FF.
                    const uint32_t v = uint32_t{got[0]} << 24 | uint32_t{got[1]} << 16 | uint32_t{got[2]} << 8 | got[3];
                    ASSERT_EQ(v, clear) << "page " << p << " at " << x << "," << y;
                }
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// Each row has to end with exit code 2 and a message naming the option at fault, and leave no
// output behind. The rows cover numbers out of range, missing parts, colours of the wrong length
// or with non-hex digits, and options that exclude each other.
TEST_F(GlyphLooksTest, BadLooksAreUsageErrors) {
    const std::string out = path("f");
    const std::vector<std::vector<std::string>> rows = {
        {"--outline", "0"},          {"--outline", "33"},         {"--outline", "2:FF00"},
        {"--outline", "x"},          {"--shadow", "65,0"},        {"--shadow", "1"},
        {"--shadow", "1,1,33"},      {"--shadow", "1,1,-1"},      {"--shadow", "1,1:GG0000"},
        {"--gradient", "FF0000"},    {"--gradient", "FF0000:00"}, {"--outline", "2", "--sdf", "8"},
        {"--outline", "2", "--format", "lvgl"},
    };
    for (const std::vector<std::string>& row : rows) {
        std::vector<std::string> args = {"--font", kSans, "--output", out};
        args.insert(args.end(), row.begin(), row.end());
        SCOPED_TRACE(row[0] + " " + row[1]);
        const RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, 2) << r.err;
        // Where an outline meets a second option, as with --sdf or --format, the message has to
        // name that second option; in the other rows it is the first.
        EXPECT_NE(r.err.find(row[0] == "--outline" && row.size() > 2 ? row[2] : row[0]), std::string::npos) << r.err;
        EXPECT_EQ(listing(), std::vector<std::string>{});
    }
}

// FreeType's colour render of a code point at the face's size, straight.
struct Strike {
    int width = 0, rows = 0, left = 0, top = 0;
    // Four bytes a pixel, rows packed without padding.
    std::vector<uint8_t> bgra;  // premultiplied, as FreeType gives it
};
// Uses the size already chosen on the face and leaves the glyph in its slot, from which the strike
// test afterwards reads the advance.
Strike colourGlyph(FT_Face face, uint32_t code) {
    Strike s;
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_COLOR | FT_LOAD_RENDER), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    EXPECT_EQ(bm.pixel_mode, FT_PIXEL_MODE_BGRA);
    s.width = static_cast<int>(bm.width);
    s.rows = static_cast<int>(bm.rows);
    s.left = face->glyph->bitmap_left;
    s.top = face->glyph->bitmap_top;
    // Takes only width * 4 bytes of each row, dropping any padding up to pitch.
    for (int y = 0; y < s.rows; ++y) s.bgra.insert(s.bgra.end(), bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + s.width * 4);
    return s;
}

TEST_F(GlyphLooksTest, ColourGlyphsKeepTheirColoursAtTheStrikeAndScaledDown) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, kEmoji, 0, &face), 0);
    // The font holds bitmaps at fixed sizes, so a strike is selected by index instead of setting a
    // free pixel size.
    ASSERT_EQ(FT_Select_Size(face, 0), 0);
    // y_ppem is 26.6 fixed point: 6976 gives 109.
    const int strike = face->available_sizes[0].y_ppem >> 6;
    // At the strike size the scale is 1 and each target pixel lies on exactly one strike pixel; 32
    // exercises the real reduction with the same formulas.
    for (int size : {strike, 32}) {
        SCOPED_TRACE(size);
        const double s = static_cast<double>(size) / strike;
        // After DejaVu Sans, which has the letter, the smiley and the heart
        // (its own, in --colour) but not the apple, the rocket or the fire.
        const RunResult r = runProgram({"--font", kSans, "--font", kEmoji, "--size", std::to_string(size), "--chars",
                                        "65,0x1F600,0x1F34E,0x1F680,0x1F525,0x2764", "--colour", "FF0000", "--output",
                                        path("e"), "--quiet"},
                                       dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<Tag> tags = readTextDescriptor(readBytes(path("e.fnt")));
        Rgba page;
        ASSERT_TRUE(decodePng(readBytes(path("e_0.png")), page));
        const int base = tags[1].num("base");
        int emoji = 0;
        for (const Tag& t : tags) {
            // Drops the letter and the heart, which lie below 0x1F000, and the smiley, all taken
            // from the first font. The three left must come from the emoji font.
            if (t.name != "char" || t.num("id") < 0x1F000 || t.num("id") == 0x1F600) continue;
            ++emoji;
            const Strike g = colourGlyph(face, static_cast<uint32_t>(t.num("id")));
            // The reduction: each target pixel the area-weighted mean of
            // the strike pixels under it, in premultiplied colour.
            const int tx0 = static_cast<int>(std::floor(g.left * s)), ty0 = static_cast<int>(std::floor(-g.top * s));
            const int tx1 = static_cast<int>(std::ceil((g.left + g.width) * s));
            const int ty1 = static_cast<int>(std::ceil((-g.top + g.rows) * s));
            ASSERT_EQ(t.num("width"), tx1 - tx0);
            ASSERT_EQ(t.num("height"), ty1 - ty0);
            EXPECT_EQ(t.num("xoffset"), tx0);
            EXPECT_EQ(t.num("yoffset"), base + ty0);
            // colourGlyph has just loaded this glyph, so the slot still holds its advance at the
            // strike size, in 26.6.
            EXPECT_EQ(t.num("xadvance"), static_cast<int>(std::nearbyint(face->glyph->advance.x * s / 64.0)));
            for (int y = ty0; y < ty1; ++y) {
                for (int x = tx0; x < tx1; ++x) {
                    double acc[4] = {0, 0, 0, 0};
                    for (int sy = 0; sy < g.rows; ++sy) {
                        // The overlap in strike rows. With s = 0.3, target row 1 covers 3.33 to
                        // 6.67, so it takes 0.67 of the strike row from 3 to 4. Zero or less means
                        // that they do not meet.
                        const double oy = std::min((y + 1) / s, sy - g.top + 1.0) - std::max(y / s, sy - g.top + 0.0);
                        if (oy <= 0) continue;
                        for (int sx = 0; sx < g.width; ++sx) {
                            const double ox = std::min((x + 1) / s, sx + g.left + 1.0) - std::max(x / s, sx + g.left + 0.0);
                            if (ox <= 0) continue;
                            // Summing premultiplied values lets a clear strike pixel add nothing
                            // to the colour, so edges are not darkened.
                            for (int k = 0; k < 4; ++k) acc[k] += g.bgra[static_cast<size_t>((sy * g.width + sx) * 4 + k)] * ox * oy;
                        }
                    }
                    // The area of one target pixel in strike pixels, 16 for s = 0.25. Dividing by
                    // all of it counts the part beyond the strike's edge as clear.
                    const double area = 1 / (s * s);
                    const uint8_t* got = page.at(t.num("x") + x - tx0, t.num("y") + y - ty0);
                    const double alpha = acc[3] / area;
                    ASSERT_LE(std::abs(got[3] - alpha), 1.0) << x << "," << y;
                    if (alpha < 8) continue;  // a nearly clear pixel's colour is rounding
                    // Straight colour: premultiplied B, G, R over alpha.
                    for (int k = 0; k < 3; ++k) {
                        // The area cancels out between colour and alpha, so the raw sums will do.
                        // Index 2 - k turns FreeType's B, G, R into the page's R, G, B.
                        const double want = acc[2 - k] / acc[3] * 255;
                        // One level of alpha shifts a straight colour more the fainter the pixel
                        // is: at alpha 51 the limit is 1 + 5 = 6.
                        ASSERT_LE(std::abs(got[k] - want), 1.0 + 255.0 / alpha) << x << "," << y << " channel " << k;
                    }
                }
            }
        }
        // Apple, rocket and fire; without this count the loop could pass by finding no emoji at
        // all.
        EXPECT_EQ(emoji, 3);
        for (const Tag& t : tags) {
            if (t.name == "char" && (t.num("id") == 65 || t.num("id") == 0x2764 || t.num("id") == 0x1F600)) {
                // The rectangle's corner may well be clear, but its colour is still tested, as
                // clear pixels carry the fill colour too.
                const uint8_t* px = page.at(t.num("x"), t.num("y"));
                EXPECT_EQ(px[0], 255);  // DejaVu's glyphs in --colour
                EXPECT_EQ(px[1], 0);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace

namespace {

// Font files store numbers high byte first. The casts to uint8_t keep bytes above 127 from being
// sign-extended where char is signed. The caller must see to it that four bytes are there.
uint32_t be32(const std::string& b, size_t at) {
    return uint32_t{static_cast<uint8_t>(b[at])} << 24 | uint32_t{static_cast<uint8_t>(b[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(b[at + 2])} << 8 | static_cast<uint8_t>(b[at + 3]);
}

TEST_F(GlyphLooksTest, ColourGlyphsFreeTypeRefusesAreNamedWithTheirFontAndLeftOut) {
    // Noto Color Emoji with its second fifth of bitmap data zeroed: the
    // pictures stored there no longer decode.
    std::string font = readBytes(kEmoji);
    ASSERT_GT(font.size(), 12u);
    // The number of tables is in bytes 4 and 5; the 16-byte directory records follow from byte 12,
    // each with tag, checksum, offset and length. Record 2 starts at 44, with its offset at 52 and
    // its length at 56.
    const uint32_t tables = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    size_t offset = 0, length = 0;
    for (uint32_t t = 0; t < tables; ++t) {
        if (font.compare(12 + 16 * t, 4, "CBDT") == 0) {
            offset = be32(font, 12 + 16 * t + 8);
            length = be32(font, 12 + 16 * t + 12);
        }
    }
    // Still 0 if the directory names no CBDT table.
    ASSERT_GT(length, 0u);
    // For a length of 1000 this clears bytes 200 to 399 of the table. The file keeps its size, so
    // the offsets in the directory and in the bitmap index still hold.
    std::fill(font.begin() + static_cast<ptrdiff_t>(offset + length / 5),
              font.begin() + static_cast<ptrdiff_t>(offset + length * 2 / 5), '\0');
    writeBytes(path("broken.ttf"), font);
    const RunResult r = runProgram({"--font", path("broken.ttf"), "--size", "109", "--chars", "0x1F300-0x1FAFF",
                                    "--output", path("e"), "--quiet"},
                                   dir_.string());
    // Glyphs that cannot be drawn are warnings, not a failure, and the warnings appear even with
    // --quiet.
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<int> refused;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
        const std::string head = "warning: " + path("broken.ttf") + ": U+";
        if (line.rfind(head, 0) != 0) continue;
        EXPECT_NE(line.find(": FreeType refuses its colour glyph"), std::string::npos) << line;
        // Reads the hex digits between the "U+" and the next colon.
        refused.insert(std::stoi(line.substr(head.size(), line.find(':', head.size()) - head.size()), nullptr, 16));
    }
    // Shows that the zeroed range really hit pictures; otherwise the checks on refused glyphs
    // below would test nothing.
    EXPECT_GT(refused.size(), 10u) << r.err;
    int kept = 0;
    for (const Tag& t : readTextDescriptor(readBytes(path("e.fnt")))) {
        if (t.name != "char") continue;
        EXPECT_EQ(refused.count(t.num("id")), 0u) << t.num("id");
        ++kept;
    }
    // The damage has to stay limited to its own glyphs: pictures outside the zeroed range must
    // still be exported.
    EXPECT_GT(kept, 100);
    for (int code : refused) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", code);
        // The spaces around the name tell a list entry from the warning itself, where a colon
        // follows the code point.
        EXPECT_EQ(r.err.find(std::string(" ") + name + " "), std::string::npos) << name << " is not listed as missing";
    }
}

}  // namespace

namespace {

// Appends the low 16 bits, high byte first, and drops anything above: 0x12345 adds 0x23 and 0x45.
void put16(std::string& b, uint32_t v) {
    b += static_cast<char>(v >> 8 & 255);
    b += static_cast<char>(v & 255);
}
void put32(std::string& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

// DejaVu Sans with colour layers added (COLR version 0 and a CPAL palette):
// 'A' is drawn as an opaque blue 'H' under a half-transparent red 'A'.
std::string colourLayerFont(FT_Library lib) {
    const std::string src = readBytes(kSans);
    FT_Face face;
    EXPECT_EQ(FT_New_Face(lib, kSans, 0, &face), 0);
    // Colour layers refer to glyph indices, not characters, so both are looked up in the font
    // first.
    const uint32_t a = FT_Get_Char_Index(face, 'A'), h = FT_Get_Char_Index(face, 'H');
    FT_Done_Face(face);
    std::string colr, cpal;
    // The COLR header: version 0, one base glyph, offsets of base and layer records, two layers.
    // It takes 2 + 2 + 4 + 4 + 2 = 14 bytes, where the 6-byte base record starts, and the layers
    // follow at 20. Adding a base glyph moves the second offset.
    put16(colr, 0);
    put16(colr, 1);
    put32(colr, 14);
    put32(colr, 20);
    put16(colr, 2);
    put16(colr, a), put16(colr, 0), put16(colr, 2);  // base glyph 'A': layers 0 and 1
    put16(colr, h), put16(colr, 0);                  // layer 0: 'H' in colour 0
    put16(colr, a), put16(colr, 1);                  // layer 1: 'A' in colour 1
    // The CPAL header: version 0, two colours to a palette, one palette, two colour records in
    // all, and their offset. With the palette's first colour index it is again 14 bytes long.
    put16(cpal, 0);
    put16(cpal, 2);
    put16(cpal, 1);
    put16(cpal, 2);
    put32(cpal, 14);
    put16(cpal, 0);
    // The explicit length is needed, as the string would otherwise end at its first zero byte.
    cpal += std::string("\xFF\x00\x00\xFF", 4);  // blue, green, red, alpha: opaque blue
    cpal += std::string("\x00\x00\xFF\x80", 4);  // red at half alpha
    // The table directory anew, the two tables added in tag order.
    std::map<std::string, std::string> tables{{"COLR", colr}, {"CPAL", cpal}};
    const uint32_t count = static_cast<uint8_t>(src[4]) << 8 | static_cast<uint8_t>(src[5]);
    for (uint32_t t = 0; t < count; ++t) {
        const size_t rec = 12 + 16 * t;
        // The map sorts by tag, the order that the table directory requires, so the new tables
        // fall into place without further work.
        tables[src.substr(rec, 4)] = src.substr(be32(src, rec + 8), be32(src, rec + 12));
    }
    std::string out = src.substr(0, 4);
    const uint32_t n = static_cast<uint32_t>(tables.size());
    // The directory header wants the largest power of two not above the table count, and its
    // logarithm. For 20 tables these are 16 and 4, and the three search fields become 256, 4 and
    // 320 - 256 = 64.
    uint32_t power = 1, log = 0;
    while (power * 2 <= n) power *= 2, ++log;
    put16(out, n), put16(out, power * 16), put16(out, log), put16(out, n * 16 - power * 16);
    std::string body;
    // Offsets in the directory count from the start of the file, so the size of the finished
    // directory must be known before the first record is written.
    const size_t start = 12 + 16 * n;
    for (const auto& [tag, data] : tables) {
        uint32_t sum = 0;
        // Tables start on multiples of four: 10 bytes get 2 zeros, and 8 get none because of the
        // outer % 4. The padding also lets the checksum read whole 32-bit words; its sum wraps as
        // the format expects.
        std::string padded = data + std::string((4 - data.size() % 4) % 4, '\0');
        for (size_t i = 0; i < padded.size(); i += 4) sum += be32(padded, i);
        out += tag;
        put32(out, sum);
        put32(out, static_cast<uint32_t>(start + body.size()));
        // The length is the one without padding, while the next offset counts the padded bytes.
        put32(out, static_cast<uint32_t>(data.size()));
        body += padded;
    }
    return out + body;
}

TEST_F(GlyphLooksTest, ColourLayersKeepTheirColours) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    writeBytes(path("layers.ttf"), colourLayerFont(lib));
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, path("layers.ttf").c_str(), 0, &face), 0);
    // Confirms that FreeType accepts the added tables; without them 'A' would be an ordinary
    // glyph.
    ASSERT_TRUE(FT_HAS_COLOR(face));
    FT_Set_Pixel_Sizes(face, 0, 40);
    // Green occurs in neither layer, so a glyph drawn in --colour cannot pass for the layers' blue
    // or red.
    const RunResult r = runProgram({"--font", path("layers.ttf"), "--size", "40", "--chars", "65,66", "--colour",
                                    "00FF00", "--output", path("c"), "--quiet"},
                                   dir_.string());
    ASSERT_EQ(r.code, 0) << r.err;
    Rgba page;
    ASSERT_TRUE(decodePng(readBytes(path("c_0.png")), page));
    const std::vector<Tag> tags = readTextDescriptor(readBytes(path("c.fnt")));
    int blue = 0, red = 0, checked = 0;
    for (const Tag& t : tags) {
        if (t.name != "char") continue;
        if (t.num("id") == 66) {  // no layers: FreeType's coverage in --colour
            ASSERT_EQ(FT_Load_Char(face, 66, FT_LOAD_RENDER), 0);
            const FT_Bitmap& bm = face->glyph->bitmap;
            ASSERT_EQ(t.num("width"), static_cast<int>(bm.width));
            for (unsigned y = 0; y < bm.rows; ++y) {
                for (unsigned x = 0; x < bm.width; ++x) {
                    const uint8_t* got = page.at(t.num("x") + static_cast<int>(x), t.num("y") + static_cast<int>(y));
                    // Nothing is scaled here, so the page's alpha has to equal FreeType's coverage
                    // exactly.
                    ASSERT_EQ(got[3], bm.buffer[y * static_cast<unsigned>(bm.pitch) + x]);
                    if (got[3] > 0) {
                        ASSERT_EQ(got[0], 0);
                        ASSERT_EQ(got[1], 255);
                    }
                }
            }
            continue;
        }
        const Strike g = colourGlyph(face, static_cast<uint32_t>(t.num("id")));
        ASSERT_EQ(t.num("width"), g.width);
        ASSERT_EQ(t.num("height"), g.rows);
        EXPECT_EQ(t.num("xoffset"), g.left);
        EXPECT_EQ(t.num("yoffset"), tags[1].num("base") - g.top);
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const uint8_t* want = &g.bgra[static_cast<size_t>((y * g.width + x) * 4)];
                const uint8_t* got = page.at(t.num("x") + x, t.num("y") + y);
                ASSERT_EQ(got[3], want[3]) << x << "," << y;
                // A clear pixel has no straight colour, and the division below needs a nonzero
                // alpha.
                if (want[3] == 0) continue;
                for (int k = 0; k < 3; ++k) {
                    // Straight: FreeType's premultiplied colour over its alpha.
                    const double straight = want[2 - k] * 255.0 / want[3];
                    // The premultiplied value is already rounded by up to half a level, which
                    // grows on division: at alpha 127 the limit is 2.
                    ASSERT_LE(std::abs(got[k] - straight), 1.0 + 127.0 / want[3]) << x << "," << y;
                }
                // Only opaque pixels count, which means those of the 'H'. Where it is bare they
                // are pure blue; under the 'A' red at alpha 128 mixes to about 128 red and 127
                // blue, which meets the second condition. The 'A' alone is half transparent and is
                // left out.
                if (t.num("id") == 65 && want[3] == 255) {
                    blue += got[2] > 200 && got[0] < 60;
                    red += got[0] > 100 && got[2] < 160;
                }
                ++checked;
            }
        }
    }
    // 'A' shows both layers' colours, not --colour.
    EXPECT_GT(blue, 20);
    EXPECT_GT(red, 20);
    // Makes sure the comparison ran over a real picture and not over an empty rectangle.
    EXPECT_GT(checked, 200);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace
