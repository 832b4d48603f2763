/* The font structures of LVGL 8.3 and 9.x, as LVGL documents them (field
 * names, types and bitfield widths), for compiling and reading our LVGL
 * fonts without LVGL itself. LVGL_VERSION_MAJOR picks the version (default
 * 9); LV_FONT_FMT_TXT_LARGE 1 gives the wide glyph fields.
 */
#ifndef TEST_LVGL_H
#define TEST_LVGL_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifndef LVGL_VERSION_MAJOR
/* A -D on the compiler command line wins over this default. The version checks only ask whether
   the value is 8, so any other number takes the version 9 layout. */
#define LVGL_VERSION_MAJOR 9
#endif
#ifndef LV_FONT_FMT_TXT_LARGE
/* Font data and the code reading it must be compiled with the same value, since it changes the
   size and layout of each glyph entry. */
#define LV_FONT_FMT_TXT_LARGE 0
#endif
#define LV_ATTRIBUTE_LARGE_CONST

enum { LV_FONT_SUBPX_NONE, LV_FONT_SUBPX_HOR, LV_FONT_SUBPX_VER, LV_FONT_SUBPX_BOTH };

struct _lv_font_t;

#if LVGL_VERSION_MAJOR == 8
typedef int16_t lv_coord_t;
typedef struct {
    const struct _lv_font_t *resolved_font;
    uint16_t adv_w;
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;
    uint8_t bpp : 4;
    uint8_t is_placeholder : 1;
} lv_font_glyph_dsc_t;

typedef struct _lv_font_t {
    bool (*get_glyph_dsc)(const struct _lv_font_t *, lv_font_glyph_dsc_t *, uint32_t letter, uint32_t letter_next);
    const uint8_t *(*get_glyph_bitmap)(const struct _lv_font_t *, uint32_t);
    lv_coord_t line_height;
    lv_coord_t base_line;
    uint8_t subpx : 2;
    int8_t underline_position;
    int8_t underline_thickness;
    const void *dsc;
    const struct _lv_font_t *fallback;
    void *user_data;
} lv_font_t;
#else
typedef struct _lv_font_t lv_font_t;
typedef struct _lv_draw_buf_t lv_draw_buf_t;
typedef struct {
    const lv_font_t *resolved_font;
    uint16_t adv_w;
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;
    uint16_t stride;
    uint8_t format;
    uint8_t is_placeholder : 1;
    uint32_t glyph_index;
    const void *entry;
} lv_font_glyph_dsc_t;

struct _lv_font_t {
    bool (*get_glyph_dsc)(const lv_font_t *, lv_font_glyph_dsc_t *, uint32_t letter, uint32_t letter_next);
    /* The glyph descriptor replaces version 8's font and letter arguments, so get_glyph_dsc has to
       fill it first. */
    const void *(*get_glyph_bitmap)(lv_font_glyph_dsc_t *, lv_draw_buf_t *);
    void (*release_glyph)(const lv_font_t *, lv_font_glyph_dsc_t *);
    int32_t line_height;
    /* Counted up from the bottom of the line: with line_height 20 and base_line 4 the baseline
       lies 16 px below the top. */
    int32_t base_line;
    uint8_t subpx : 2;
    uint8_t kerning : 1;
    uint8_t static_bitmap : 1;
    int8_t underline_position;
    int8_t underline_thickness;
    const void *dsc;
    const lv_font_t *fallback;
    void *user_data;
};
#endif

#define LV_FONT_DECLARE(font_name) extern const lv_font_t font_name;

typedef struct {
#if LV_FONT_FMT_TXT_LARGE == 0
    /* A byte offset into glyph_bitmap; 20 bits end at 1048575. */
    uint32_t bitmap_index : 20;
    /* In sixteenths of a pixel: 9.5 px is stored as 152, and 12 bits end at 4095, just under 256
       px. */
    uint32_t adv_w : 12;
    uint8_t box_w;
    uint8_t box_h;
    int8_t ofs_x;
    int8_t ofs_y;
#else
    uint32_t bitmap_index;
    uint32_t adv_w;
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;
#endif
} lv_font_fmt_txt_glyph_dsc_t;

/* TINY formats number glyphs consecutively from glyph_id_start; FULL ones add an entry of
   glyph_id_ofs_list. With FORMAT0_TINY, range_start 32 and glyph_id_start 1, letter 65 gives glyph
   1 + 33 = 34. */
enum {
    LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL,
    LV_FONT_FMT_TXT_CMAP_SPARSE_FULL,
    LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY,
    LV_FONT_FMT_TXT_CMAP_SPARSE_TINY,
};
typedef uint8_t lv_font_fmt_txt_cmap_type_t;

typedef struct {
    uint32_t range_start;
    uint16_t range_length;
    uint16_t glyph_id_start;
    /* Holds offsets from range_start, not code points, in ascending order because the lookup is a
       binary search. */
    const uint16_t *unicode_list;
    const void *glyph_id_ofs_list;
    uint16_t list_length;
    lv_font_fmt_txt_cmap_type_t type;
} lv_font_fmt_txt_cmap_t;

typedef struct {
    const void *glyph_ids;
    const int8_t *values;
    uint32_t pair_cnt : 30;
    /* 0 means glyph_ids holds 8-bit ids, 1 means 16-bit ids. */
    uint32_t glyph_ids_size : 2;
} lv_font_fmt_txt_kern_pair_t;

typedef struct {
    /* A table of left rows by right columns. Class 0 means no kerning, so the classes count from
       1: left 2, right 3 with 5 right classes reads index 1 * 5 + 2 = 7. */
    const int8_t *class_pair_values;
    const uint8_t *left_class_mapping;
    const uint8_t *right_class_mapping;
    uint8_t left_class_cnt;
    uint8_t right_class_cnt;
} lv_font_fmt_txt_kern_classes_t;

#if LVGL_VERSION_MAJOR == 8
typedef struct {
    uint32_t last_letter;
    uint32_t last_glyph_id;
} lv_font_fmt_txt_glyph_cache_t;
#endif

typedef struct {
    const uint8_t *glyph_bitmap;
    const lv_font_fmt_txt_glyph_dsc_t *glyph_dsc;
    const lv_font_fmt_txt_cmap_t *cmaps;
    /* kern_classes tells the type behind this pointer: 0 for pairs, 1 for classes. */
    const void *kern_dsc;
    uint16_t kern_scale;
    uint16_t cmap_num : 9;
    uint16_t bpp : 4;
    uint16_t kern_classes : 1;
    uint16_t bitmap_format : 2;
#if LVGL_VERSION_MAJOR == 8
    /* Not const, so that lookups can update it although the font itself is constant. */
    lv_font_fmt_txt_glyph_cache_t *cache;
#else
    uint8_t stride;
#endif
} lv_font_fmt_txt_dsc_t;

bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *dsc_out, uint32_t unicode_letter,
                                   uint32_t unicode_letter_next);
#if LVGL_VERSION_MAJOR == 8
const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *font, uint32_t letter);
#else
const void *lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t *g_dsc, lv_draw_buf_t *draw_buf);
#endif

#endif
