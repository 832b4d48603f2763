/* Reads one of our Adafruit GFX fonts as the library does. First it prints
 * the font: "font FIRST LAST YADVANCE BYTES", one "glyph" line per entry
 * and "bitmap" with every byte. Then it draws stdin's text ("W H Y0", then
 * code points, 10 for a new line) with the library's write() and drawChar()
 * loops for a custom font onto a W x H canvas, the cursor starting at (0,
 * Y0), and prints the canvas as rows of 0 and 1.
 * Built with -DFONT_HEADER="x.h" -DFONT_NAME=x. */
#include <stdio.h>
#include <stdlib.h>

#include "gfxfont.h"
#include FONT_HEADER

static unsigned char *canvas;
static int W, H;

static void drawPixel(int x, int y)
{
    if (x >= 0 && y >= 0 && x < W && y < H) canvas[y * W + x] = 1;
}

/* Adafruit_GFX::drawChar for a custom font. */
static void drawChar(const GFXfont *gfxFont, int16_t x, int16_t y, unsigned char c)
{
    GFXglyph *glyph;
    uint8_t *bitmap, w, h, xx, yy, bits = 0, bit = 0;
    uint16_t bo;
    int8_t xo, yo;
    c -= (uint8_t)gfxFont->first;
    glyph = gfxFont->glyph + c;
    bitmap = gfxFont->bitmap;
    bo = glyph->bitmapOffset;
    w = glyph->width, h = glyph->height;
    xo = glyph->xOffset, yo = glyph->yOffset;
    for (yy = 0; yy < h; yy++) {
        for (xx = 0; xx < w; xx++) {
            if (!(bit++ & 7)) bits = bitmap[bo++];
            if (bits & 0x80) drawPixel(x + xo + xx, y + yo + yy);
            bits <<= 1;
        }
    }
}

/* Adafruit_GFX::write for a custom font. */
static int16_t cursor_x, cursor_y;
static void gfx_write(const GFXfont *gfxFont, uint8_t c)
{
    if (c == '\n') {
        cursor_x = 0;
        cursor_y += (int16_t)gfxFont->yAdvance;
    } else if (c != '\r') {
        uint8_t first = (uint8_t)gfxFont->first;
        if (c >= first && c <= (uint8_t)gfxFont->last) {
            GFXglyph *glyph = gfxFont->glyph + (c - first);
            if (glyph->width > 0 && glyph->height > 0) drawChar(gfxFont, cursor_x, cursor_y, c);
            cursor_x += glyph->xAdvance;
        }
    }
}

int main(void)
{
    const GFXfont *font = &FONT_NAME;
    unsigned i, n = (unsigned)(font->last - font->first + 1), code;
    int x, y, y0;
    printf("font %u %u %u %lu\n", font->first, font->last, font->yAdvance, (unsigned long)sizeof FONT_BITMAPS);
    for (i = 0; i < n; ++i) {
        const GFXglyph *g = &font->glyph[i];
        printf("glyph %u %u %u %u %d %d\n", g->bitmapOffset, g->width, g->height, g->xAdvance, g->xOffset, g->yOffset);
    }
    printf("bitmap");
    for (i = 0; i < sizeof FONT_BITMAPS; ++i) printf(" %u", font->bitmap[i]);
    printf("\n");
    if (scanf("%d %d %d", &W, &H, &y0) != 3) return 0;
    canvas = calloc((size_t)W * H, 1);
    cursor_x = 0, cursor_y = (int16_t)y0;
    while (scanf("%u", &code) == 1) gfx_write(font, (uint8_t)code);
    printf("canvas\n");
    for (y = 0; y < H; ++y) {
        for (x = 0; x < W; ++x) putchar('0' + canvas[y * W + x]);
        putchar('\n');
    }
    return 0;
}
