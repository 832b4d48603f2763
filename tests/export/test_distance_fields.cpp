// Distance field exports judged by an engine's drawing of them (the
// reconstruction in field_reconstruction.h, written apart from the
// exporter) against FreeType's unhinted rendering at the magnified size;
// what the descriptor and pages say about the field; outlines that break
// naive field generators; and the options' bad values.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>

#include "raster/distance_field.h"
#include "export_fixture.h"
#include "field_reconstruction.h"

namespace {

constexpr const char* kSample = "Hamburgefonstiv";
// Curves and serifs, a CFF outline and a blackletter face beside DejaVu Sans.
constexpr const char* kInterCff = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";

class DistanceFields : public InTempDir {};

// 32..126 at 32 px, range 8, in the text form.
ExportOptions fieldCase(const InTempDir&, const std::string& out, const char* font, DistanceField field) {
    ExportOptions o;
    o.fonts = {font};
    o.chars = range(32, 126);
    o.field = field;
    o.distanceRange = 8;
    o.output = out;
    return o;
}

TEST_F(DistanceFields, DrawnFourTimesLargerTheyMatchFreeTypesOwnRenderingOfTheOutline) {
    struct Row {
        const char* font;
        DistanceField field;
        double meanError, farOff;  // bounds; meanError 0: not held
    };
    // Multi-channel fields of DejaVu Serif and Inter hold the share of
    // pixels far off but not the mean of 0.011: the smoothstep alone,
    // over the exact distance, differs from FreeType's area coverage by
    // more than that on those faces.
    const std::vector<Row> rows = {
        {kSans, DistanceField::Sdf, 0.021, 0.009},     {kSans, DistanceField::Msdf, 0.011, 0.0005},
        {kSans, DistanceField::Mtsdf, 0.011, 0.0005},  {kSerif, DistanceField::Sdf, 0.021, 0.009},
        {kSerif, DistanceField::Msdf, 0, 0.0005},      {kInterCff, DistanceField::Sdf, 0.021, 0.009},
        {kInterCff, DistanceField::Msdf, 0, 0.0005},   {kBlankenburg, DistanceField::Sdf, 0.021, 0.009},
        {kBlankenburg, DistanceField::Msdf, 0.011, 0.0005},
    };
    for (const Row& row : rows) {
        const std::string sub = std::to_string(&row - rows.data());
        std::filesystem::create_directory(path(sub));
        const ExportOptions o = fieldCase(*this, path(sub) + "/font", row.font, row.field);
        SCOPED_TRACE(std::string(row.font) + " field " + std::to_string(static_cast<int>(row.field)));
        const ExportResult r = runExport(o);
        ASSERT_TRUE(r.ok) << r.error;
        fieldcheck::Font font;
        ASSERT_TRUE(fieldcheck::loadFont(o.output + ".fnt", font));
        const fieldcheck::Picture drawn = fieldcheck::drawn(font, kSample, 4);
        const fieldcheck::Picture truth = fieldcheck::reference(row.font, 32, font, kSample, 4, drawn);
        const fieldcheck::Quality q = fieldcheck::compare(drawn, truth);
        std::printf("%s %d: mean error %.5f, off by more than 0.5: %.3f %% of %zu pixels\n", row.font,
                    static_cast<int>(row.field), q.meanError, 100 * q.farOff, q.pixels);
        EXPECT_GT(q.pixels, 10000u);
        if (row.meanError > 0) {
            EXPECT_LE(q.meanError, row.meanError);
        }
        EXPECT_LE(q.farOff, row.farOff);
    }
}

TEST_F(DistanceFields, MultiChannelFieldsKeepTheCornersOfStemsThatOneChannelRounds) {
    for (const DistanceField field : {DistanceField::Sdf, DistanceField::Msdf}) {
        const std::string sub = field == DistanceField::Sdf ? "sdf" : "msdf";
        std::filesystem::create_directory(path(sub));
        const ExportOptions o = fieldCase(*this, path(sub) + "/font", kSans, field);
        ASSERT_TRUE(runExport(o).ok);
        fieldcheck::Font font;
        ASSERT_TRUE(fieldcheck::loadFont(o.output + ".fnt", font));
        const std::vector<double> insets = fieldcheck::hCornerInsets(kSans, 32, font, 8);
        ASSERT_EQ(insets.size(), 4u);
        for (double inset : insets) {
            std::printf("%s corner inset %.2f px\n", sub.c_str(), inset);
            if (field == DistanceField::Msdf) {
                EXPECT_LE(std::fabs(inset), 0.5) << sub;
            } else {
                EXPECT_GT(inset, 1.0) << "a single channel cannot keep a corner";
            }
        }
    }
}

}  // namespace

// The unhinted outline's box of a character at 32 px, in pixels, from its
// font units, and its unhinted advance rounded.
struct Unhinted {
    double x0, y0, x1, y1;
    int advance;
};
Unhinted unhinted(FT_Face face, uint32_t code) {
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_SCALE), 0);
    FT_BBox b;
    FT_Outline_Get_BBox(&face->glyph->outline, &b);
    const double sx = face->size->metrics.x_scale / 65536.0 / 64, sy = face->size->metrics.y_scale / 65536.0 / 64;
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING), 0);
    return Unhinted{b.xMin * sx, b.yMin * sy, b.xMax * sx, b.yMax * sy,
                    static_cast<int>(std::lround(face->glyph->linearHoriAdvance / 65536.0))};
}

TEST_F(DistanceFields, DescriptorsDeclareTheFieldAndPagesHoldItWhereShadersReadIt) {
    struct Row {
        DistanceField field;
        int range;
        const char* type;
        int alphaChnl, colourChnl;  // 0 the field, 4 one
    };
    const std::vector<Row> rows = {{DistanceField::Sdf, 8, "sdf", 0, 4},
                                   {DistanceField::Msdf, 5, "msdf", 4, 0},
                                   {DistanceField::Mtsdf, 12, "mtsdf", 0, 0}};
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, kSans, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 32);
    std::map<std::string, Rgba> pages;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        for (const ExportFormat format : {ExportFormat::Text, ExportFormat::Xml, ExportFormat::Json}) {
            const std::string sub = std::string(row.type) + std::to_string(static_cast<int>(format));
            ExportOptions o = caseOptions(sub);
            o.chars = {32, 65, 103, 0x2026};
            o.field = row.field;
            o.distanceRange = row.range;
            o.format = format;
            ASSERT_TRUE(runExport(o).ok);
            const std::string range = std::to_string(row.range);
            if (format == ExportFormat::Xml) {
                const std::string xml = readBytes(o.output + ".fnt");
                const size_t common = xml.find("<common "), next = xml.find('<', common + 1);
                EXPECT_EQ(xml.substr(next, xml.find('>', next) + 1 - next),
                          "<distanceField fieldType=\"" + std::string(row.type) + "\" distanceRange=\"" + range + "\"/>");
            } else if (format == ExportFormat::Json) {
                EXPECT_NE(readBytes(o.output + ".json")
                              .find("\"distanceField\":{\"fieldType\":\"" + std::string(row.type) +
                                    "\",\"distanceRange\":" + range + "}"),
                          std::string::npos);
            } else {
                const std::vector<Tag> tags = readTextDescriptor(readBytes(o.output + ".fnt"));
                ASSERT_GT(tags.size(), 3u);
                ASSERT_EQ(tags[2].name, "distanceField");
                EXPECT_EQ(tags[2].values.at("fieldType"), row.type);
                EXPECT_EQ(tags[2].num("distanceRange"), row.range);
                const Tag& common = tags[1];
                EXPECT_EQ(common.num("alphaChnl"), row.alphaChnl);
                for (const char* k : {"redChnl", "greenChnl", "blueChnl"}) EXPECT_EQ(common.num(k), row.colourChnl) << k;
                Rgba page;
                ASSERT_TRUE(decodePng(readBytes(path(sub) + "/" + tags[3].values.at("file")), page));
                const int margin = (row.range + 1) / 2, base = common.num("base");
                for (const Tag& t : tags) {
                    if (t.name != "char") continue;
                    const Unhinted u = unhinted(face, static_cast<uint32_t>(t.num("id")));
                    SCOPED_TRACE(t.num("id"));
                    EXPECT_EQ(t.num("xadvance"), u.advance);
                    if (t.num("id") == 32) {
                        EXPECT_EQ(t.num("width") * t.num("height"), 0);
                        continue;
                    }
                    EXPECT_EQ(t.num("xoffset"), static_cast<int>(std::floor(u.x0)) - margin);
                    EXPECT_EQ(t.num("yoffset"), base - static_cast<int>(std::ceil(u.y1)) - margin);
                    EXPECT_EQ(t.num("width"), static_cast<int>(std::ceil(u.x1) - std::floor(u.x0)) + 2 * margin);
                    EXPECT_EQ(t.num("height"), static_cast<int>(std::ceil(u.y1) - std::floor(u.y0)) + 2 * margin);
                    // The rectangle's corner pixels are farther out than
                    // the range: 0; sdf is white with the field in alpha.
                    for (int y = 0; y < t.num("height"); ++y) {
                        for (int x = 0; x < t.num("width"); ++x) {
                            const uint8_t* p = page.at(t.num("x") + x, t.num("y") + y);
                            if (row.field == DistanceField::Sdf) {
                                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
                            } else if (row.field == DistanceField::Msdf) {
                                ASSERT_EQ(p[3], 255) << x << "," << y;
                            }
                        }
                    }
                    EXPECT_EQ(page.at(t.num("x"), t.num("y"))[row.field == DistanceField::Sdf ? 3 : 0], 0);
                }
                pages[row.type] = page;
            }
        }
    }
    // The true distance of mtsdf's alpha is sdf's field, where the same
    // range places the glyphs alike: compare a second export at sdf's range.
    ExportOptions sdf = caseOptions("sdf-again"), mtsdf = caseOptions("mtsdf-again");
    sdf.field = DistanceField::Sdf;
    mtsdf.field = DistanceField::Mtsdf;
    ASSERT_TRUE(runExport(sdf).ok && runExport(mtsdf).ok);
    Rgba a, b;
    ASSERT_TRUE(decodePng(readBytes(path("sdf-again") + "/font_0.png"), a));
    ASSERT_TRUE(decodePng(readBytes(path("mtsdf-again") + "/font_0.png"), b));
    ASSERT_EQ(a.px.size(), b.px.size());
    for (size_t k = 0; k < a.px.size(); k += 4) ASSERT_EQ(a.px[k + 3], b.px[k + 3]) << k / 4;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// Four workers take the glyphs in the set's order; fifteen, with few
// glyphs each, take the costliest first.
TEST_F(DistanceFields, PagesAreTheSameBytesForOneFourOrFifteenWorkers) {
    const int workers[3] = {1, 4, 15};
    for (const DistanceField field : {DistanceField::Sdf, DistanceField::Msdf, DistanceField::Mtsdf}) {
        std::string files[3];
        for (int w = 0; w < 3; ++w) {
            const std::string sub = std::to_string(static_cast<int>(field)) + "-" + std::to_string(w);
            ExportOptions o = caseOptions(sub);
            o.fonts = {kSerif};
            o.chars = range(32, 255);
            o.field = field;
            o.workers = workers[w];
            ASSERT_TRUE(runExport(o).ok);
            files[w] = readBytes(path(sub) + "/font_0.png") + readBytes(o.output + ".fnt");
        }
        EXPECT_EQ(files[0], files[1]) << static_cast<int>(field);
        EXPECT_EQ(files[0], files[2]) << static_cast<int>(field);
    }
}

TEST_F(DistanceFields, BadRangesAndOptionsThatDoNotApplyAreUsageErrors) {
    const std::string out = path("f");
    const UsageRows rows = {
        {{"--sdf", "0"}, "--sdf"},
        {{"--sdf", "-8"}, "--sdf"},
        {{"--msdf", "65"}, "--msdf"},
        {{"--mtsdf", "eight"}, "--mtsdf"},
        {{"--sdf", "8.5"}, "--sdf"},
        {{"--sdf"}, "--sdf"},
        {{"--sdf", "8", "--mono"}, "--mono"},
        {{"--msdf", "8", "--colour", "FF0000"}, "--colour"},
        {{"--background", "000000", "--sdf", "8"}, "--background"},
        {{"--sdf", "8", "--format", "bin"}, "bin"},
        {{"--sdf", "8", "--msdf", "8"}, "--msdf"},
        {{"--corner-angle", "2"}, "--corner-angle"},
        {{"--msdf", "8", "--corner-angle", "0"}, "--corner-angle"},
        {{"--format", "folder", "--sdf", "8"}, "--sdf"},
    };
    expectUsageErrors(rows, out);
    const RunResult help = runProgram({"--help"}, dir_.string());
    for (const char* word : {"--sdf RANGE", "--msdf RANGE", "--mtsdf RANGE", "--corner-angle", "RANGE/2"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // Glyphs FreeType has no outline for (a colour bitmap font's) are named
    // with their font and left out.
    const std::string emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    ExportOptions o = caseOptions("emoji");
    o.fonts = {emoji, kSans};
    o.pixels = 109;  // the font's one size
    o.chars = {65, 0x1F600};
    o.field = DistanceField::Msdf;
    const ExportResult r = runExport(o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.missing.empty());  // A comes from the second font; the emoji is named below
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].rfind(emoji + ": U+1F600 has no outline", 0), 0u) << r.warnings[0];
}

// ---- outlines that break naive generators ---------------------------------

// An outline built by hand, points in 26.6 pixels.
struct HandOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    void point(double x, double y, char tag = FT_CURVE_TAG_ON) {
        points.push_back(FT_Vector{static_cast<FT_Pos>(std::lround(x * 64)), static_cast<FT_Pos>(std::lround(y * 64))});
        tags.push_back(tag);
    }
    void close() { ends.push_back(static_cast<short>(points.size() - 1)); }
    // A rectangle, counter-clockwise (y up) or clockwise.
    void rectangle(double x0, double y0, double x1, double y1, bool clockwise) {
        if (clockwise) {
            point(x0, y0), point(x0, y1), point(x1, y1), point(x1, y0);
        } else {
            point(x0, y0), point(x1, y0), point(x1, y1), point(x0, y1);
        }
        close();
    }
    FT_Outline outline() {
        FT_Outline o{};
        o.n_points = static_cast<short>(points.size());
        o.n_contours = static_cast<short>(ends.size());
        o.points = points.data();
        o.tags = tags.data();
        o.contours = ends.data();
        return o;
    }
};

struct Box {
    double x0, y0, x1, y1;
};

// The byte a field holds at distance d (inside positive) for a range.
int fieldByte(double d, double range) {
    return static_cast<int>(std::clamp(std::nearbyint(127.5 + 255 * d / range), 0.0, 255.0));
}

// Signed distances of point (x, y) to a box: the true (Euclidean) one, and
// the one a correct multi-channel field's median gives, whose outside is
// the larger of the distances to the two nearest sides' lines, so that the
// corners stay square.
double trueDistance(const Box& b, double x, double y) {
    const double dx = std::max(b.x0 - x, x - b.x1), dy = std::max(b.y0 - y, y - b.y1);
    if (dx <= 0 && dy <= 0) return -std::max(dx, dy);
    return -std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}
double squareDistance(const Box& b, double x, double y) {
    const double dx = std::max(b.x0 - x, x - b.x1), dy = std::max(b.y0 - y, y - b.y1);
    return -std::max(dx, dy);
}

int medianOf(const uint8_t* p) {
    return std::max(std::min(p[0], p[1]), std::min(std::max(p[0], p[1]), p[2]));
}

// Every pixel of fields of the outline against the box it fills: sdf
// bytes (and mtsdf alpha) the true distance, msdf/mtsdf medians the
// square one, each within one step of rounding. The distances bend at
// the box's corners and along the middle of a box thinner than 3 px,
// where the texels are fitted so that their blend keeps the outline:
// within 1.5 px of those the true distance is not compared, nor the
// medians by the middle; by the corners they may be three steps off.
void expectBoxFields(HandOutline& shape, const Box& box, double range, const std::string& what) {
    SCOPED_TRACE(what);
    const FT_Outline outline = shape.outline();
    for (const FieldType type : {FieldType::Sdf, FieldType::Msdf, FieldType::Mtsdf}) {
        FieldSettings settings;
        settings.type = type;
        settings.range = range;
        FieldBitmap f;
        ASSERT_TRUE(outlineField(outline, 1.0 / 64, 1.0 / 64, settings, f));
        const int margin = static_cast<int>(std::ceil(range / 2));
        EXPECT_EQ(f.left, static_cast<int>(std::floor(box.x0)) - margin);
        EXPECT_EQ(f.top, static_cast<int>(std::ceil(box.y1)) + margin);
        EXPECT_EQ(f.width, static_cast<int>(std::ceil(box.x1) - std::floor(box.x0)) + 2 * margin);
        EXPECT_EQ(f.rows, static_cast<int>(std::ceil(box.y1) - std::floor(box.y0)) + 2 * margin);
        ASSERT_EQ(f.bytes.size(), static_cast<size_t>(f.width * f.rows * f.channels));
        int wrong = 0;
        for (int y = 0; y < f.rows; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const double px = f.left + x + 0.5, py = f.top - y - 0.5;
                const uint8_t* p = f.bytes.data() + (static_cast<size_t>(y) * f.width + x) * f.channels;
                const int truth = fieldByte(trueDistance(box, px, py), range);
                bool nearCorner = false;
                for (const double cx : {box.x0, box.x1}) {
                    for (const double cy : {box.y0, box.y1}) {
                        nearCorner = nearCorner || std::max(std::fabs(px - cx), std::fabs(py - cy)) < 1.5;
                    }
                }
                const bool inBoxY = py > box.y0 - 1.5 && py < box.y1 + 1.5, inBoxX = px > box.x0 - 1.5 && px < box.x1 + 1.5;
                const bool nearMiddle =
                    (box.x1 - box.x0 < 3 && inBoxY && std::fabs(px - (box.x0 + box.x1) / 2) < 1.5) ||
                    (box.y1 - box.y0 < 3 && inBoxX && std::fabs(py - (box.y0 + box.y1) / 2) < 1.5);
                const bool nearBend = nearCorner || nearMiddle;
                const int square = fieldByte(squareDistance(box, px, py), range);
                // Where the true distance is past half the range, fitted
                // or not, the byte is the last one.
                const double d = trueDistance(box, px, py);
                const bool clamped = std::fabs(d) >= range / 2;
                const int own = type == FieldType::Sdf ? p[0] : p[3];
                const bool sdfOk = clamped ? own == truth : nearBend || std::abs(own - truth) <= 1;
                const bool ok = type == FieldType::Sdf ? sdfOk
                                                       : (nearMiddle || std::abs(medianOf(p) - square) <= (nearCorner ? 3 : 1)) &&
                                                             (type == FieldType::Msdf ? p[3] == 255 : sdfOk);
                if (!ok && wrong++ < 5) {
                    ADD_FAILURE() << "type " << static_cast<int>(type) << " pixel " << x << "," << y << ": "
                                  << int(p[0]) << " " << (f.channels > 1 ? medianOf(p) : 0) << " "
                                  << (f.channels > 1 ? int(p[3]) : 0) << ", want " << truth << " / " << square;
                }
            }
        }
    }
}

TEST(OutlineField, OverlapsOrientationsAndDegenerateEdgesGiveTheFieldOfTheFilledArea) {
    const Box union15{0, 0, 15, 10};
    {
        HandOutline s;  // two squares overlapping in 5..10: one box 0..15
        s.rectangle(0, 0, 10, 10, false);
        s.rectangle(5, 0, 15, 10, false);
        expectBoxFields(s, union15, 8, "overlapping, counter-clockwise");
    }
    {
        HandOutline s;
        s.rectangle(0, 0, 10, 10, true);
        s.rectangle(5, 0, 15, 10, true);
        expectBoxFields(s, union15, 8, "overlapping, clockwise");
    }
    {
        HandOutline s;  // one contour, each side a different kind of degenerate edge
        s.point(0, 0);
        s.point(0, 0);                           // a zero-length line
        s.point(7.5, 0, FT_CURVE_TAG_CONIC);     // a conic with its control point on the chord
        s.point(15, 0);
        s.point(15, 3, FT_CURVE_TAG_CUBIC);      // a cubic with collinear controls
        s.point(15, 6, FT_CURVE_TAG_CUBIC);
        s.point(15, 10);
        s.point(0, 10);
        s.close();
        expectBoxFields(s, union15, 8, "degenerate edges");
    }
    {
        HandOutline s;  // thinner than a pixel: still a field, inside only 0.1 px deep
        s.rectangle(2.3, 0.25, 2.5, 6.75, false);
        expectBoxFields(s, Box{2.3, 0.25, 2.5, 6.75}, 4, "a 0.2 px stroke");
    }
    {
        HandOutline s;  // an odd range: the margin is rounded up
        s.rectangle(0.5, 0.5, 3.5, 2.5, true);
        expectBoxFields(s, Box{0.5, 0.5, 3.5, 2.5}, 5, "range 5");
    }
    {
        HandOutline s;  // range 1: the margin's pixels are past half the range
        s.rectangle(0, 0, 3, 2, false);
        expectBoxFields(s, Box{0, 0, 3, 2}, 1, "range 1");
    }
}

TEST(OutlineField, OneCurveContoursEmptyAndBrokenOutlines) {
    // A contour of one cubic from a point back to itself: a teardrop with
    // one corner. Away from the outline, every channel median is on the
    // side the true distance says.
    HandOutline drop;
    drop.point(0, 0);
    drop.point(12, 4, FT_CURVE_TAG_CUBIC);
    drop.point(12, -4, FT_CURVE_TAG_CUBIC);
    drop.close();
    FieldSettings settings;
    settings.type = FieldType::Mtsdf;
    settings.range = 6;
    FieldBitmap f;
    ASSERT_TRUE(outlineField(drop.outline(), 1.0 / 64, 1.0 / 64, settings, f));
    ASSERT_GT(f.width, 6);
    int inside = 0;
    for (size_t k = 0; k < f.bytes.size(); k += 4) {
        const int truth = f.bytes[k + 3], m = medianOf(&f.bytes[k]);
        if (std::abs(truth - 128) > 255 / 6) {
            EXPECT_EQ(m > 128, truth > 128) << k / 4;
        }
        inside += truth > 128 ? 1 : 0;
    }
    EXPECT_GT(inside, 10);

    FT_Outline none{};  // a space: no contours, no pixels
    FieldBitmap empty;
    EXPECT_TRUE(outlineField(none, 1.0 / 64, 1.0 / 64, settings, empty));
    EXPECT_EQ(empty.width * empty.rows, 0);

    HandOutline broken;  // a contour ending past the last point
    broken.rectangle(0, 0, 4, 4, false);
    broken.ends[0] = 9;
    EXPECT_FALSE(outlineField(broken.outline(), 1.0 / 64, 1.0 / 64, settings, f));
    EXPECT_TRUE(f.bytes.empty());
}
