// An engine's drawing of a distance field font, written apart from the
// exporter so that it can judge it: text set from the text descriptor,
// every output pixel sampled bilinearly from the page (texel centres at
// half pixels, as GPUs sample), alpha (sdf) or the median of red, green and
// blue (msdf, mtsdf) taken as the distance and turned into coverage by a smoothstep over -0.5..+0.5
// output pixels. Compared with FreeType's own unhinted rendering of the
// same text at the magnified size. Used by the tests and the benchmark.
#pragma once
#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fieldcheck {

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

struct Font {
    int lineHeight = 0, base = 0, range = 0;
    std::string fieldType;
    std::map<uint32_t, Glyph> glyphs;
    int pageWidth = 0, pageHeight = 0;
    std::vector<uint8_t> page;  // RGBA of page 0
};

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// key=value of one descriptor line (numbers, or quoted strings unquoted).
inline std::map<std::string, std::string> lineValues(const std::string& line) {
    std::map<std::string, std::string> v;
    std::istringstream in(line);
    std::string word;
    in >> word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) continue;
        std::string value = word.substr(eq + 1);
        if (!value.empty() && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
        v[word.substr(0, eq)] = value;
    }
    return v;
}

// Reads DIR/NAME.fnt (text form) and its first page; false when either is
// missing or the page is not a PNG.
inline bool loadFont(const std::string& descriptor, Font& font) {
    std::istringstream in(fileBytes(descriptor));
    std::string line, pageFile;
    while (std::getline(in, line)) {
        const std::string tag = line.substr(0, line.find(' '));
        auto v = lineValues(line);
        auto num = [&](const char* k) { return std::stoi(v.at(k)); };
        if (tag == "common") {
            font.lineHeight = num("lineHeight");
            font.base = num("base");
        } else if (tag == "distanceField") {
            font.fieldType = v.at("fieldType");
            font.range = num("distanceRange");
        } else if (tag == "page" && num("id") == 0) {
            pageFile = v.at("file");
        } else if (tag == "char") {
            Glyph g{num("x"), num("y"), num("width"), num("height"), num("xoffset"), num("yoffset"), num("xadvance")};
            font.glyphs[static_cast<uint32_t>(num("id"))] = g;
        }
    }
    const size_t slash = descriptor.rfind('/');
    const std::string bytes = fileBytes(descriptor.substr(0, slash + 1) + pageFile);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    font.pageWidth = static_cast<int>(image.width);
    font.pageHeight = static_cast<int>(image.height);
    font.page.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, font.page.data(), 0, nullptr) != 0 && font.range > 0;
}

// A grey picture, 0..1.
struct Picture {
    int width = 0, height = 0;
    std::vector<double> px;
    double at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Text placed from the descriptor: pen from 0, each glyph at pen + xoffset
// and yoffset below the line top; no kerning.
struct Placed {
    const Glyph* glyph;
    int x, y;
};
inline std::vector<Placed> layout(const Font& font, const std::string& text, int& penEnd) {
    std::vector<Placed> placed;
    int pen = 0;
    for (unsigned char c : text) {
        auto it = font.glyphs.find(c);
        if (it == font.glyphs.end()) continue;
        placed.push_back(Placed{&it->second, pen + it->second.xoffset, it->second.yoffset});
        pen += it->second.xadvance;
    }
    penEnd = pen;
    return placed;
}

inline double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The drawn coverage at point (x, y) of the text magnified `scale` times
// (output pixels; the line top at 0, the pen's start at 0).
inline double drawnAt(const Font& font, const std::vector<Placed>& placed, double scale, double x, double y) {
    double ink = 0;
    for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        const double u = x / scale - p.x, v = y / scale - p.y;  // in the glyph rectangle
        if (u < 0 || v < 0 || u >= g.width || v >= g.height) continue;
        // Bilinear over the page's texels, centres at half pixels.
        const double tx = g.x + u - 0.5, ty = g.y + v - 0.5;
        const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
        const double fx = tx - x0, fy = ty - y0;
        double c[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const int sx = std::clamp(x0 + (k & 1), 0, font.pageWidth - 1);
            const int sy = std::clamp(y0 + (k >> 1), 0, font.pageHeight - 1);
            const double w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
            const uint8_t* t = font.page.data() + (static_cast<size_t>(sy) * font.pageWidth + sx) * 4;
            for (int ch = 0; ch < 4; ++ch) c[ch] += w * t[ch] / 255.0;
        }
        const double median = font.fieldType == "sdf"
                                  ? c[3]
                                  : std::max(std::min(c[0], c[1]), std::min(std::max(c[0], c[1]), c[2]));
        const double distance = (median - 0.5) * font.range * scale;
        ink = std::max(ink, smoothstep(-0.5, 0.5, distance));
    }
    return ink;
}

inline Picture drawn(const Font& font, const std::string& text, int scale) {
    int penEnd = 0;
    const std::vector<Placed> placed = layout(font, text, penEnd);
    Picture pic;
    pic.width = (penEnd + 8) * scale;
    pic.height = font.lineHeight * scale;
    pic.px.assign(static_cast<size_t>(pic.width) * pic.height, 0);
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            pic.px[static_cast<size_t>(y) * pic.width + x] = drawnAt(font, placed, scale, x + 0.5, y + 0.5);
        }
    }
    return pic;
}

// A picture the size of like, drawn by draw(glyph, pen, picture) for each
// character of text the font has: the glyph loaded with flags at size *
// scale pixels from fontFile, pen the sum of the font's xadvances before it.
template <typename Draw>
Picture drawGlyphsOfText(const std::string& fontFile, int size, const Font& font, const std::string& text, int scale,
                         const Picture& like, FT_Int32 flags, Draw draw) {
    Picture pic;
    pic.width = like.width;
    pic.height = like.height;
    pic.px.assign(static_cast<size_t>(pic.width) * pic.height, 0);
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size * scale));
        int pen = 0;
        for (unsigned char c : text) {
            auto it = font.glyphs.find(c);
            if (it == font.glyphs.end()) continue;
            if (FT_Load_Char(face, c, flags) == 0) draw(face->glyph, pen, pic);
            pen += it->second.xadvance;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return pic;
}

// FreeType's unhinted rendering of the text at size * scale pixels, each
// glyph's origin at scale times its pen position and the baseline at scale
// times base, on a picture the size of drawn()'s.
inline Picture reference(const std::string& fontFile, int size, const Font& font, const std::string& text, int scale,
                         const Picture& like) {
    return drawGlyphsOfText(fontFile, size, font, text, scale, like, FT_LOAD_NO_HINTING | FT_LOAD_RENDER,
                            [&](FT_GlyphSlot glyph, int pen, Picture& pic) {
        const FT_Bitmap& bm = glyph->bitmap;
        const int ox = pen * scale + glyph->bitmap_left, oy = font.base * scale - glyph->bitmap_top;
        for (int y = 0; y < static_cast<int>(bm.rows); ++y) {
            for (int x = 0; x < static_cast<int>(bm.width); ++x) {
                const int px = ox + x, py = oy + y;
                if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) continue;
                double& d = pic.px[static_cast<size_t>(py) * pic.width + px];
                d = std::max(d, bm.buffer[y * bm.pitch + x] / 255.0);
            }
        }
    });
}

// What a perfect field would draw, for telling the field's error from the
// drawing's own: the same smoothstep over the exact signed distance of
// each output pixel's centre to the outline at size * scale pixels (curves
// cut in 64 lines, nonzero winding), placed as reference() places it.
namespace exact {
struct Line {
    double ax, ay, bx, by;
};
// FT_Outline_Decompose's calls as lines in picture pixels.
struct Lines {
    std::vector<Line> lines;
    double ox = 0, oy = 0;  // the glyph's origin in the picture
    double penX = 0, penY = 0;  // 26.6
    void to(double x, double y) {
        lines.push_back(Line{ox + penX / 64, oy - penY / 64, ox + x / 64, oy - y / 64});
        penX = x;
        penY = y;
    }
    // A conic (c1 == c2 and cubic false) or cubic from the pen.
    void curve(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* end, bool cubic) {
        const double x0 = penX, y0 = penY;
        for (int i = 1; i <= 64; ++i) {
            const double t = i / 64.0, s = 1 - t;
            if (cubic) {
                to(s * s * s * x0 + 3 * s * s * t * c1->x + 3 * s * t * t * c2->x + t * t * t * end->x,
                   s * s * s * y0 + 3 * s * s * t * c1->y + 3 * s * t * t * c2->y + t * t * t * end->y);
            } else {
                to(s * s * x0 + 2 * s * t * c1->x + t * t * end->x, s * s * y0 + 2 * s * t * c1->y + t * t * end->y);
            }
        }
    }
};
inline int moveTo(const FT_Vector* to, void* u) {
    auto* l = static_cast<Lines*>(u);
    l->penX = static_cast<double>(to->x);
    l->penY = static_cast<double>(to->y);
    return 0;
}
inline int lineTo(const FT_Vector* to, void* u) {
    static_cast<Lines*>(u)->to(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}
inline int conicTo(const FT_Vector* c, const FT_Vector* to, void* u) {
    static_cast<Lines*>(u)->curve(c, c, to, false);
    return 0;
}
inline int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<Lines*>(u)->curve(c1, c2, to, true);
    return 0;
}
}  // namespace exact

inline Picture exactDrawing(const std::string& fontFile, int size, const Font& font, const std::string& text,
                            int scale, const Picture& like) {
    return drawGlyphsOfText(fontFile, size, font, text, scale, like, FT_LOAD_NO_HINTING,
                            [&](FT_GlyphSlot glyph, int pen, Picture& pic) {
        exact::Lines l;
        l.ox = pen * scale;
        l.oy = font.base * scale;
        FT_Outline_Funcs f{};
        f.move_to = exact::moveTo;
        f.line_to = exact::lineTo;
        f.conic_to = exact::conicTo;
        f.cubic_to = exact::cubicTo;
        FT_Outline_Decompose(&glyph->outline, &f, &l);
        FT_BBox b;
        FT_Outline_Get_BBox(&glyph->outline, &b);
        const int x0 = std::max(0, static_cast<int>(std::floor(l.ox + b.xMin / 64.0)) - 2);
        const int x1 = std::min(pic.width - 1, static_cast<int>(std::ceil(l.ox + b.xMax / 64.0)) + 2);
        const int y0 = std::max(0, static_cast<int>(std::floor(l.oy - b.yMax / 64.0)) - 2);
        const int y1 = std::min(pic.height - 1, static_cast<int>(std::ceil(l.oy - b.yMin / 64.0)) + 2);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double nearest = 1e18;
                int winding = 0;
                for (const exact::Line& s : l.lines) {
                    const double dx = s.bx - s.ax, dy = s.by - s.ay, len2 = dx * dx + dy * dy;
                    const double t = len2 > 0 ? std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / len2, 0.0, 1.0) : 0;
                    const double ex = px - s.ax - t * dx, ey = py - s.ay - t * dy;
                    nearest = std::min(nearest, ex * ex + ey * ey);
                    if ((s.ay <= py && py < s.by) || (s.by <= py && py < s.ay)) {
                        if (s.ax + (py - s.ay) * dx / dy > px) winding += s.ay <= py ? 1 : -1;
                    }
                }
                const double d = std::sqrt(nearest) * (winding != 0 ? 1 : -1);
                double& o = pic.px[static_cast<size_t>(y) * pic.width + x];
                o = std::max(o, smoothstep(-0.5, 0.5, d));
            }
        }
    });
}

struct Quality {
    double meanError = 1;  // mean |drawn - reference| over pixels where either has ink
    double farOff = 1;     // share of those pixels off by more than 0.5
    size_t pixels = 0;
};

inline Quality compare(const Picture& a, const Picture& b) {
    Quality q;
    double sum = 0;
    size_t far = 0, n = 0;
    for (size_t k = 0; k < a.px.size(); ++k) {
        if (a.px[k] <= 0 && b.px[k] <= 0) continue;
        const double e = std::fabs(a.px[k] - b.px[k]);
        sum += e;
        far += e > 0.5 ? 1 : 0;
        ++n;
    }
    if (n > 0) q = Quality{sum / static_cast<double>(n), static_cast<double>(far) / static_cast<double>(n), n};
    return q;
}

// How far inside (output pixels, along the bisector) the drawn ink starts at
// the outer corners of 'H''s stems, magnified `scale` times: the corners of
// the unhinted outline's box of H at `size` pixels. 0 for a sharp corner.
inline std::vector<double> hCornerInsets(const std::string& fontFile, int size, const Font& font, int scale) {
    std::vector<double> insets;
    int penEnd = 0;
    const std::vector<Placed> placed = layout(font, "H", penEnd);
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        if (FT_Load_Char(face, 'H', FT_LOAD_NO_HINTING) == 0) {
            FT_BBox box;
            FT_Outline_Get_BBox(&face->glyph->outline, &box);
            const double xs[2] = {box.xMin / 64.0, box.xMax / 64.0}, ys[2] = {box.yMax / 64.0, box.yMin / 64.0};
            for (int i = 0; i < 4; ++i) {
                const double cx = xs[i & 1] * scale, cy = (font.base - ys[i >> 1]) * scale;
                const double dx = (i & 1) ? -1 : 1, dy = (i >> 1) ? -1 : 1;  // into the glyph
                double inset = 99;
                for (double t = -4; t <= 12; t += 0.01) {
                    const double s = t / std::sqrt(2.0);
                    if (drawnAt(font, placed, scale, cx + dx * s, cy + dy * s) >= 0.5) {
                        inset = t;
                        break;
                    }
                }
                insets.push_back(inset);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return insets;
}

}  // namespace fieldcheck
