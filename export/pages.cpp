// Page painting and PNG encoding.
#include "export/pages.h"

#include <png.h>

#include <new>

namespace {

uint8_t channel(uint32_t rgb, int shift) { return static_cast<uint8_t>((rgb >> shift) & 0xFF); }

uint8_t blend(uint32_t colour, uint32_t background, uint32_t a) {
    return static_cast<uint8_t>((colour * a + background * (255 - a) + 127) / 255);
}

void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}
void noFlush(png_structp) {}

}  // namespace

bool paintPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
               const int32_t padding[4], const PageStyle& style, PageImage& image) {
    const size_t w = static_cast<size_t>(layout.pageWidth), h = static_cast<size_t>(layout.pageHeight);
    image.width = layout.pageWidth;
    image.height = layout.pageHeight;
    const uint8_t cr = channel(style.colour, 16), cg = channel(style.colour, 8), cb = channel(style.colour, 0);
    const uint8_t br = channel(style.background, 16), bg = channel(style.background, 8),
                  bb = channel(style.background, 0);
    try {
        image.rgba.resize(w * h * 4);
    } catch (const std::bad_alloc&) {
        image.rgba.clear();
        return false;
    }
    // The page as if every pixel had coverage 0.
    const uint8_t empty[4] = {style.opaque ? br : cr, style.opaque ? bg : cg, style.opaque ? bb : cb,
                              static_cast<uint8_t>(style.opaque ? 255 : 0)};
    for (size_t p = 0; p < w * h; ++p) {
        uint8_t* px = image.rgba.data() + p * 4;
        px[0] = empty[0];
        px[1] = empty[1];
        px[2] = empty[2];
        px[3] = empty[3];
    }
    // With an opaque page each coverage value has one colour: a table saves
    // three divisions per pixel.
    uint8_t table[256][3];
    for (uint32_t a = 0; a < 256; ++a) {
        table[a][0] = blend(cr, br, a);
        table[a][1] = blend(cg, bg, a);
        table[a][2] = blend(cb, bb, a);
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const PackSpot& spot = layout.spots[i];
        const GlyphBitmap& g = glyphs[i];
        if (spot.page != page || g.width == 0 || g.rows == 0) continue;
        const size_t x0 = static_cast<size_t>(spot.x + padding[3]);
        const size_t y0 = static_cast<size_t>(spot.y + padding[0]);
        for (size_t y = 0; y < static_cast<size_t>(g.rows); ++y) {
            const uint8_t* src = g.coverage.data() + y * static_cast<size_t>(g.width);
            uint8_t* dst = image.rgba.data() + ((y0 + y) * w + x0) * 4;
            for (size_t x = 0; x < static_cast<size_t>(g.width); ++x, dst += 4) {
                const uint8_t a = src[x];
                if (style.opaque) {
                    dst[0] = table[a][0];
                    dst[1] = table[a][1];
                    dst[2] = table[a][2];
                } else {
                    dst[3] = a;
                }
            }
        }
    }
    return true;
}

bool encodePng(const PageImage& image, std::string& png, std::string& error) {
    png.clear();
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&writer, nullptr);
        error = "out of memory for the PNG encoder";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = const_cast<png_bytep>(image.rgba.data() + y * static_cast<size_t>(image.width) * 4);
    }
    // libpng reports errors by longjmp; nothing with a destructor is made
    // between here and the end.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        png.clear();
        error = "the PNG encoder failed";
        return false;
    }
    png_set_write_fn(writer, &png, appendPng, noFlush);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(writer, info, rows.data());
    png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}
