// Builds the two sample fonts bitmapfont-demo reads, with our own rasteriser:
//
//   make_sample_fonts OUTLINE_FONT OUT_DIR
//
// writes OUT_DIR/Leipzig Fraktur Heavy/ (style 2, for the blended samples)
// and OUT_DIR/LFH_DrawStringOpti/ (style 1 on the mask colour, for the
// library-font sample). Fails (exit 1) when the outline font cannot be opened
// or the sample line would not fit the demo's window.
#include <cstdint>
#include <cstdio>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "demo/demo.h"
#include "fontlib/bitmap_font.h"
#include "raster/rasteriser.h"
#include "platform/files.h"

namespace {

// At this size the blackletter face sets the 70-character sample line in
// about 580 (style 2) and 690 (style 1) pixels, 26 rows high: it fits the
// 800-pixel window and the demo's lines 40 rows apart.
constexpr int32_t kPointSize = 18;
constexpr int32_t kDpi = 96;
constexpr int32_t kLineSpacing = kDemoSample2Y - kDemoSample1Y;

struct SampleFont {
    const char* name;  // saved as name/name.bmp
    int32_t style;
    uint32_t pen;
    uint32_t background;
};

constexpr SampleFont kFonts[] = {
    // Blended drawing reads only the coverage, so the colours are nominal.
    {"Leipzig Fraktur Heavy", FreetypeOriginal, 0x00FFFFFF, 0x00000000},
    // The mask-colour background makes the cells transparent around the
    // glyphs; a light warm pen stands out on the dark pattern.
    {"LFH_DrawStringOpti", LibraryOptimized, 0x00FFE070, 0x00FF00FF},
};

// Right edge of the sample line drawn at the demo's x, as far as any glyph reaches.
int64_t lineRight(const BitmapFont& font) {
    int64_t pen = kDemoTextX, right = kDemoTextX;
    for (unsigned char c : std::string(kDemoSampleText)) {
        const GlyphMetrics& m = font.glyphs[c];
        if (m.width > 0 && pen + m.offsetX + m.width > right) right = pen + m.offsetX + m.width;
        pen += m.advance;
        if (pen > right) right = pen;
    }
    return right;
}

bool makeFont(FT_Face face, const SampleFont& sample) {
    RenderSettings settings;
    settings.pointSize = kPointSize;
    settings.dpi = kDpi;
    settings.firstChar = 32;
    settings.lastChar = 126;
    settings.style = sample.style;
    settings.space = 1;
    settings.penColour = sample.pen;
    settings.backgroundColour = sample.background;
    BitmapFont font;
    initFont(font);
    bool ok = renderBitmapFont(face, settings, font) && font.sheet != nullptr;
    if (!ok) std::fprintf(stderr, "make_sample_fonts: %s: rendering failed\n", sample.name);
    int64_t right = ok ? lineRight(font) : 0;
    if (ok && (right > kDemoWidth || font.sheetHeight > kLineSpacing)) {
        std::fprintf(stderr, "make_sample_fonts: %s: the sample line needs %lld x %d pixels\n",
                     sample.name, static_cast<long long>(right), font.sheetHeight);
        ok = false;
    }
    std::string name = std::string(sample.name) + ".bmp";
    if (ok) ok = saveFont(font, name);
    if (ok)
        std::printf("%s: sheet %d x %d, sample line to column %lld\n", sample.name,
                    font.sheetWidth, font.sheetHeight, static_cast<long long>(right));
    destroyFont(font);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTLINE_FONT OUT_DIR\n", argv[0]);
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "make_sample_fonts: cannot open %s\n", argv[1]);
        return 1;
    }
    makeDirectory(argv[2]);
    if (!changeDirectory(argv[2])) {
        std::fprintf(stderr, "make_sample_fonts: cannot enter %s\n", argv[2]);
        return 1;
    }
    bool ok = true;
    for (const SampleFont& sample : kFonts) ok = makeFont(face, sample) && ok;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
