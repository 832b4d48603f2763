// The floor of a small export, as a program of its own: a process linked
// like bitmapfont-export but without HarfBuzz, that opens a font, sizes it
// and renders each of 32..126 once on one thread. bench_pages times whole
// exports against it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_export_floor FONT PIXELS\n");
        return 2;
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[1], 0, &face) != 0) return 1;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::atoi(argv[2])));
    unsigned long sum = 0;
    for (FT_ULong c = 32; c <= 126; ++c) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return 1;
        sum += face->glyph->bitmap.rows;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return sum == 0 ? 1 : 0;
}
