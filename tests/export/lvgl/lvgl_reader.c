/* Reads one of our LVGL fonts the way LVGL's text renderer does, from its
 * documented behaviour: the glyph id through the character maps (FORMAT0
 * and SPARSE, tiny and full), the kerning pair by binary search over the
 * (left, right) ids, the pen advance (adv_w + kern + 8) >> 4 with the kern
 * value scaled by kern_scale >> 4, the bitmap unpacked (or decompressed:
 * run-length code with the XOR prefilter) and turned into opacity through
 * LVGL's tables, and the letter placed at y = line top + (line_height -
 * base_line) - box_h - ofs_y.
 *
 * Built with -DFONT_HEADER="x.h" -DFONT_NAME=x and linked with x.c. stdin:
 * "W H COLOUR BACKGROUND" (colours 0xRRGGBB in decimal), then one line per
 * text line: "N c1 ... cN" code points. stdout: W*H RGB bytes, each glyph
 * pixel blended over the canvas by its opacity a as (c*a + b*(255-a) +
 * 127) / 255; then, on stderr, one "glyph U id" line per letter drawn.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include FONT_HEADER

/* Renders lines of code points with the linked font onto an RGB canvas and writes out the raw
   pixels. For each letter main asks through the font's own function pointers for metrics and then
   for the bitmap, and both calls land in the functions defined here under LVGL's names. The
   metrics call has to come first, because the bitmap step takes its box size and, in v9, its glyph
   id from the descriptor that call fills. Decoder state and pixel buffers are static and shared,
   so a returned bitmap holds only until the next glyph is fetched. */
static const lv_font_fmt_txt_dsc_t *dsc_of(const lv_font_t *font) { return (const lv_font_fmt_txt_dsc_t *)font->dsc; }

static int cmp_u16(const void *a, const void *b)
{
    return (int)*(const uint16_t *)a - (int)*(const uint16_t *)b;
}

static uint32_t glyph_id(const lv_font_t *font, uint32_t letter)
{
    const lv_font_fmt_txt_dsc_t *f = dsc_of(font);
    unsigned i;
    for (i = 0; i < f->cmap_num; ++i) {
        const lv_font_fmt_txt_cmap_t *m = &f->cmaps[i];
        uint32_t rcp = letter - m->range_start;
        /* The subtraction above wraps for a letter below range_start, so that case is tested on
           its own. */
        if (letter < m->range_start || rcp >= m->range_length) continue;
        if (m->type == LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY) return m->glyph_id_start + rcp;
        if (m->type == LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL) {
            return m->glyph_id_start + ((const uint8_t *)m->glyph_id_ofs_list)[rcp];
        }
        {
            uint16_t key = (uint16_t)rcp;
            /* The list holds offsets from range_start, not code points, and must ascend for the
               search. With offsets {0, 3, 7}, the letter at range_start + 7 is found at index 2:
               the tiny form gives glyph_id_start + 2, the full form adds entry 2 of the offset
               list instead. A miss returns 0 at once, without trying later maps. */
            const uint16_t *p = bsearch(&key, m->unicode_list, m->list_length, sizeof(uint16_t), cmp_u16);
            if (p == NULL) return 0;
            if (m->type == LV_FONT_FMT_TXT_CMAP_SPARSE_TINY) return m->glyph_id_start + (uint32_t)(p - m->unicode_list);
            return m->glyph_id_start + ((const uint16_t *)m->glyph_id_ofs_list)[p - m->unicode_list];
        }
    }
    return 0;
}

/* Orders pairs by left id, then by right id; the font's pair table must be sorted the same way or
   the search misses pairs. */
static int cmp_pair8(const void *a, const void *b)
{
    const uint8_t *x = a, *y = b;
    return x[0] != y[0] ? (int)x[0] - (int)y[0] : (int)x[1] - (int)y[1];
}
static int cmp_pair16(const void *a, const void *b)
{
    const uint16_t *x = a, *y = b;
    return x[0] != y[0] ? (int)x[0] - (int)y[0] : (int)x[1] - (int)y[1];
}

/* Returns the unscaled value, or 0 when the pair is not listed. The caller must have checked that
   kern_dsc is not NULL. */
static int8_t kern_value(const lv_font_t *font, uint32_t left, uint32_t right)
{
    const lv_font_fmt_txt_dsc_t *f = dsc_of(font);
    const lv_font_fmt_txt_kern_pair_t *k = f->kern_dsc;
    if (f->kern_classes != 0) {
        fprintf(stderr, "kern classes\n");
        exit(3);
    }
    if (k->glyph_ids_size == 0) {
        uint8_t key[2];
        const uint8_t *p;
        key[0] = (uint8_t)left, key[1] = (uint8_t)right;
        /* Without this test an id would be cut to its low byte and could match a foreign pair: 300
           would be looked up as 44. */
        if (left > 255 || right > 255) return 0;
        p = bsearch(key, k->glyph_ids, k->pair_cnt, 2, cmp_pair8);
        /* The pointer difference counts ids, two to a pair, so a match at offset 6 is pair 3. */
        return p == NULL ? 0 : k->values[(p - (const uint8_t *)k->glyph_ids) / 2];
    } else {
        uint16_t key[2];
        const uint16_t *p;
        key[0] = (uint16_t)left, key[1] = (uint16_t)right;
        p = bsearch(key, k->glyph_ids, k->pair_cnt, 4, cmp_pair16);
        return p == NULL ? 0 : k->values[(p - (const uint16_t *)k->glyph_ids) / 2];
    }
}

bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *out, uint32_t letter, uint32_t next)
{
    const lv_font_fmt_txt_dsc_t *f = dsc_of(font);
    uint32_t gid = glyph_id(font, letter);
    const lv_font_fmt_txt_glyph_dsc_t *g;
    int32_t kv = 0;
    /* Id 0 stands for no glyph; out is then left unfilled. */
    if (gid == 0) return false;
    if (next != 0 && f->kern_dsc != NULL) {
        uint32_t gid_next = glyph_id(font, next);
        if (gid_next != 0) kv = ((int32_t)kern_value(font, gid, gid_next) * f->kern_scale) >> 4;
    }
    g = &f->glyph_dsc[gid];
    /* Advance and kerning are in sixteenths of a pixel, and the 8 rounds to the nearest whole one:
       150 with kerning -20 gives 138 >> 4 = 8. */
    out->adv_w = (uint16_t)(((int32_t)g->adv_w + kv + (1 << 3)) >> 4);
    out->box_w = g->box_w;
    out->box_h = g->box_h;
    out->ofs_x = g->ofs_x;
    out->ofs_y = g->ofs_y;
    out->is_placeholder = 0;
#if LVGL_VERSION_MAJOR == 8
    out->bpp = (uint8_t)f->bpp;
#else
    out->glyph_index = gid;
    out->format = (uint8_t)f->bpp;
#endif
    out->resolved_font = font;
    return true;
}

/* The run-length decoder. */
static const uint8_t *rle_in;
/* rle_rdp is a position in bits. rle_cnt counts the repeat bits read in state 1 and the calls left
   in state 2. */
static uint32_t rle_rdp, rle_cnt;
static uint8_t rle_bpp, rle_prev, rle_state; /* 0 single, 1 repeat, 2 counter */

static uint8_t get_bits(const uint8_t *in, uint32_t pos, uint8_t len)
{
    uint32_t byte = pos >> 3, bit = pos & 7;
    uint8_t mask = (uint8_t)((1u << len) - 1);
    /* Bits run from the high end of each byte. For pos 6 and len 4 the shift is 6, which joins the
       last two bits of one byte to the first two of the next. */
    if (bit + len >= 8) return (uint8_t)((((unsigned)in[byte] << 8) + in[byte + 1]) >> (16 - bit - len)) & mask;
    return (uint8_t)(in[byte] >> (8 - bit - len)) & mask;
}

static uint8_t rle_next(void)
{
    uint8_t ret = 0;
    if (rle_state == 0) {
        ret = get_bits(rle_in, rle_rdp, rle_bpp);
        /* Two equal values in a row start a run. The position test keeps a first value of 0 from
           matching the rle_prev that was merely reset to 0. */
        if (rle_rdp != 0 && rle_prev == ret) {
            rle_cnt = 0;
            rle_state = 1;
        }
        rle_prev = ret;
        rle_rdp += rle_bpp;
    } else if (rle_state == 1) {
        uint8_t v = get_bits(rle_in, rle_rdp, 1);
        rle_cnt++;
        rle_rdp += 1;
        /* In a run a 1 bit repeats the previous value and a 0 bit announces a new one. The
           eleventh 1 is followed by a 6-bit counter; if that is zero, this call returns a new
           value instead of a repeat. */
        if (v == 1) {
            ret = rle_prev;
            if (rle_cnt == 11) {
                rle_cnt = get_bits(rle_in, rle_rdp, 6);
                rle_rdp += 6;
                if (rle_cnt != 0) {
                    rle_state = 2;
                } else {
                    ret = get_bits(rle_in, rle_rdp, rle_bpp);
                    rle_prev = ret;
                    rle_rdp += rle_bpp;
                    rle_state = 0;
                }
            }
        } else {
            ret = get_bits(rle_in, rle_rdp, rle_bpp);
            rle_prev = ret;
            rle_rdp += rle_bpp;
            rle_state = 0;
        }
    } else {
        ret = rle_prev;
        rle_cnt--;
        /* The call that brings the counter to zero already delivers the next value, so a counter
           of 5 yields four repeats and then a new value. */
        if (rle_cnt == 0) {
            ret = get_bits(rle_in, rle_rdp, rle_bpp);
            rle_prev = ret;
            rle_rdp += rle_bpp;
            rle_state = 0;
        }
    }
    return ret;
}

/* The glyph's values (0 .. 2^bpp - 1), one byte each, rows top-down. */
static uint8_t values[1 << 20];

static void glyph_values(const lv_font_fmt_txt_dsc_t *f, uint32_t gid)
{
    const lv_font_fmt_txt_glyph_dsc_t *g = &f->glyph_dsc[gid];
    const uint8_t *in = f->glyph_bitmap + g->bitmap_index;
    uint32_t n = (uint32_t)g->box_w * g->box_h, i, w = g->box_w;
    uint8_t bpp = (uint8_t)f->bpp;
    if (n > sizeof values) exit(4);
    if (f->bitmap_format == 0) {
        /* Rows are not padded, so pixel i starts at bit i * bpp whatever the width. */
        for (i = 0; i < n; ++i) values[i] = get_bits(in, i * bpp, bpp);
        return;
    }
    /* The state outlives each glyph, so it must be reset here before the first rle_next. */
    rle_in = in, rle_bpp = bpp, rle_state = 0, rle_rdp = 0, rle_prev = 0, rle_cnt = 0;
    for (i = 0; i < n; ++i) values[i] = rle_next();
    /* Working downwards in place matters, as each row needs the restored row above it: stored 5,
       1, 0 in one column become 5, 4, 4. */
    for (i = w; i < n; ++i) values[i] ^= values[i - w]; /* the prefilter: each row XORed with the row above */
}

static const uint8_t opa1[2] = {0, 255};
static const uint8_t opa2[4] = {0, 85, 170, 255};
static const uint8_t opa4[16] = {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255};
static uint8_t a8[1 << 20];

static uint8_t opacity(uint8_t bpp, uint8_t v)
{
    switch (bpp) {
        case 1: return opa1[v];
        case 2: return opa2[v];
        case 4: return opa4[v];
        default: return v;
    }
}

#if LVGL_VERSION_MAJOR == 8
/* v8 gives the glyph's bits (decompressed when needed) and the drawing
 * turns them into opacity. */
static uint8_t packed[1 << 20];
const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *font, uint32_t letter)
{
    const lv_font_fmt_txt_dsc_t *f = dsc_of(font);
    uint32_t gid = glyph_id(font, letter), i, n;
    if (gid == 0) return NULL;
    if (f->bitmap_format == 0) return f->glyph_bitmap + f->glyph_dsc[gid].bitmap_index;
    glyph_values(f, gid);
    n = (uint32_t)f->glyph_dsc[gid].box_w * f->glyph_dsc[gid].box_h;
    /* The values are ORed in below, so bits of the previous glyph must be cleared first. */
    memset(packed, 0, (n * f->bpp + 7) / 8);
    /* At 4 bpp, pixel 3 goes to byte 1 with shift 0, the low half. */
    for (i = 0; i < n; ++i) packed[(i * f->bpp) / 8] |= (uint8_t)(values[i] << (8 - f->bpp - (i * f->bpp) % 8));
    return packed;
}
static const uint8_t *a8_of(const lv_font_t *font, uint32_t letter, const lv_font_glyph_dsc_t *g)
{
    const uint8_t *bits = font->get_glyph_bitmap(font, letter);
    uint32_t n = (uint32_t)g->box_w * g->box_h, i;
    for (i = 0; i < n; ++i) a8[i] = opacity(g->bpp, get_bits(bits, i * g->bpp, g->bpp));
    return a8;
}
#else
/* v9 gives 8-bit opacity. */
const void *lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t *g, lv_draw_buf_t *draw_buf)
{
    const lv_font_fmt_txt_dsc_t *f = dsc_of(g->resolved_font);
    uint32_t n = (uint32_t)g->box_w * g->box_h, i;
    (void)draw_buf;
    glyph_values(f, g->glyph_index);
    for (i = 0; i < n; ++i) a8[i] = opacity((uint8_t)f->bpp, values[i]);
    return a8;
}
static const uint8_t *a8_of(const lv_font_t *font, uint32_t letter, lv_font_glyph_dsc_t *g)
{
    (void)letter;
    /* NULL will do for the draw buffer because the function above ignores it. */
    return font->get_glyph_bitmap(g, NULL);
}
#endif

static uint8_t *canvas;
static int W, H;

static void blend(int x, int y, uint32_t colour, uint8_t a)
{
    int k;
    /* Letters may hang over the canvas edge; those pixels are dropped. */
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    for (k = 0; k < 3; ++k) {
        unsigned c = (colour >> (16 - 8 * k)) & 255, b = canvas[(y * W + x) * 3 + k];
        /* Adding 127 rounds to nearest: black at opacity 85 over 255 gives 43477 / 255 = 170. */
        canvas[(y * W + x) * 3 + k] = (uint8_t)((c * a + b * (255u - a) + 127) / 255);
    }
}

int main(void)
{
    const lv_font_t *font = &FONT_NAME;
    unsigned long colour, background;
    int line = 0, n, k, x, y;
    if (scanf("%d %d %lu %lu", &W, &H, &colour, &background) != 4) return 2;
    /* A font wired to another descriptor function would bypass the code above, so it is rejected. */
    if (font->get_glyph_dsc != lv_font_get_glyph_dsc_fmt_txt) return 5;
    canvas = malloc((size_t)W * H * 3);
    for (k = 0; k < W * H; ++k) {
        canvas[k * 3] = (uint8_t)(background >> 16), canvas[k * 3 + 1] = (uint8_t)(background >> 8);
        canvas[k * 3 + 2] = (uint8_t)background;
    }
    while (scanf("%d", &n) == 1) {
        uint32_t text[512];
        /* An empty line (N = 0) draws nothing but still moves the next one down. */
        int pen = 0, top = line * font->line_height;
        if (n > 512) return 2;
        for (k = 0; k < n; ++k) {
            unsigned long code;
            if (scanf("%lu", &code) != 1) return 2;
            text[k] = (uint32_t)code;
        }
        for (k = 0; k < n; ++k) {
            lv_font_glyph_dsc_t g;
            const uint8_t *px;
            /* The last letter passes 0 as its successor and gets no kerning. A letter without a
               glyph is skipped with no log line and no pen movement. */
            if (!font->get_glyph_dsc(font, &g, text[k], k + 1 < n ? text[k + 1] : 0)) continue;
            fprintf(stderr, "glyph %lu %d %d %d %d %d\n", (unsigned long)text[k], g.adv_w, g.box_w, g.box_h, g.ofs_x,
                    g.ofs_y);
            px = a8_of(font, text[k], &g);
            for (y = 0; y < g.box_h; ++y) {
                for (x = 0; x < g.box_w; ++x) {
                    /* With line_height 20, base_line 4, box_h 10 and ofs_y -3 the box starts at 16
                       - 10 + 3 = 9 below the line top and covers rows 9 to 18, three of them under
                       the baseline. */
                    blend(pen + g.ofs_x + x, top + (font->line_height - font->base_line) - g.box_h - g.ofs_y + y,
                          (uint32_t)colour, px[y * g.box_w + x]);
                }
            }
            pen += g.adv_w;
        }
        ++line;
    }
    fwrite(canvas, 1, (size_t)W * H * 3, stdout);
    return 0;
}
