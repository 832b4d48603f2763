// Makes the maker's icon at build time with our own glyph reader:
//
//   make_icon OUTLINE_FONT SIZE OUT.png
//
// "Aa" in the font's glyphs, white on a rounded dark blue square of SIZE x
// SIZE pixels, written as an RGBA PNG. Exit 1 when the font cannot be read
// or the file cannot be written.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "raster/glyph_reader.h"

namespace {

struct Rgba {
    int32_t size = 0;
    std::vector<uint8_t> px;  // R, G, B, A
};

// The rounded square, its corners anti-aliased by their distance from the arc.
void drawBackground(Rgba& img) {
    const double n = img.size, r = n * 0.18;
    for (int32_t y = 0; y < img.size; ++y)
        for (int32_t x = 0; x < img.size; ++x) {
            const double cx = std::clamp(x + 0.5, r, n - r), cy = std::clamp(y + 0.5, r, n - r);
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double a = std::clamp(r - d + 0.5, 0.0, 1.0);
            uint8_t* p = &img.px[(size_t(y) * img.size + x) * 4];
            p[0] = 0x1A, p[1] = 0x4B, p[2] = 0x8C, p[3] = static_cast<uint8_t>(std::lround(255 * a));
        }
}

// Blends white coverage over the square at (x, y) of the glyph's box.
void drawGlyph(Rgba& img, const GlyphImage& g, int32_t x0, int32_t y0) {
    for (int32_t row = 0; row < g.rows; ++row)
        for (int32_t col = 0; col < g.width; ++col) {
            const int32_t x = x0 + col, y = y0 + row;
            if (x < 0 || y < 0 || x >= img.size || y >= img.size) continue;
            const uint32_t c = g.pixels[size_t(row) * g.width + col];
            uint8_t* p = &img.px[(size_t(y) * img.size + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((255 * c + p[k] * (255 - c) + 127) / 255);
        }
}

bool writePng(const Rgba& img, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, img.size, img.size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < img.size; ++y)
            png_write_row(png, &img.px[size_t(y) * img.size * 4]);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTLINE_FONT SIZE OUT.png\n", argv[0]);
        return 2;
    }
    const int32_t size = std::atoi(argv[2]);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // FreeType goes with the program's end, whichever way it ends.
    struct Done {
        FT_Library& library;
        ~Done() {
            if (library) FT_Done_FreeType(library);  // closes the face too
        }
    } done{library};
    if (size < 16 || size > 1024 || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "%s: cannot read the font or the size\n", argv[0]);
        return 1;
    }
    // The pair about 60% of the square high: "A" sets the cap height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(size * 0.62)));
    GlyphImage glyphs[2];
    const uint32_t codes[2] = {'A', 'a'};
    for (int i = 0; i < 2; ++i)
        if (!readGlyph(face, glyphIndexOf(face, codes[i]), GlyphRequest{}, glyphs[i])) {
            std::fprintf(stderr, "%s: the font has no %c\n", argv[0], static_cast<char>(codes[i]));
            return 1;
        }
    // Centred across by the pen's run, on a baseline that centres the "A".
    const int64_t run = (glyphs[0].advance + glyphs[1].advance) / 64;
    const int32_t penX = static_cast<int32_t>((size - run) / 2);
    const int32_t baseline = (size + glyphs[0].top) / 2;
    Rgba img;
    img.size = size;
    img.px.assign(size_t(size) * size * 4, 0);
    drawBackground(img);
    drawGlyph(img, glyphs[0], penX + glyphs[0].left, baseline - glyphs[0].top);
    const int32_t second = penX + static_cast<int32_t>(glyphs[0].advance / 64);
    drawGlyph(img, glyphs[1], second + glyphs[1].left, baseline - glyphs[1].top);
    if (!writePng(img, argv[3])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
