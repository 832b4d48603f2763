/* The two font types of Adafruit GFX's gfxfont.h, as the library documents
 * them, for compiling and reading our Adafruit fonts without the library. */
#ifndef TEST_GFXFONT_H
#define TEST_GFXFONT_H
#include <stdint.h>

typedef struct {
    uint16_t bitmapOffset; /* into GFXfont->bitmap */
    uint8_t width;         /* bitmap size in pixels */
    uint8_t height;
    uint8_t xAdvance;      /* cursor advance along x */
    int8_t xOffset;        /* from the cursor to the bitmap's top left corner */
    int8_t yOffset;
} GFXglyph;

typedef struct {
    uint8_t *bitmap;  /* every glyph's bits, one after another */
    GFXglyph *glyph;  /* one entry per code from first to last */
    uint16_t first;
    uint16_t last;
    uint8_t yAdvance; /* line to line */
} GFXfont;

#endif
