// HarfBuzz's functions the kerning uses, loaded from libharfbuzz when a run
// first asks for kerning: a run without --kerning never loads HarfBuzz nor
// the libraries it pulls in (glib, graphite), about a fifth of the
// program's start.
#pragma once
#include <hb-aat.h>
#include <hb-ot.h>
#include <hb.h>

#include <string>

#define BFM_HARFBUZZ_CALLS(X) \
    X(hb_aat_layout_has_positioning) \
    X(hb_blob_create_from_file_or_fail) \
    X(hb_blob_create_or_fail) \
    X(hb_blob_destroy) \
    X(hb_blob_get_data) \
    X(hb_blob_get_length) \
    X(hb_buffer_add_utf32) \
    X(hb_buffer_allocation_successful) \
    X(hb_buffer_clear_contents) \
    X(hb_buffer_create) \
    X(hb_buffer_destroy) \
    X(hb_buffer_get_glyph_infos) \
    X(hb_buffer_get_glyph_positions) \
    X(hb_buffer_get_segment_properties) \
    X(hb_buffer_guess_segment_properties) \
    X(hb_buffer_set_segment_properties) \
    X(hb_face_count) \
    X(hb_face_create) \
    X(hb_face_destroy) \
    X(hb_face_get_glyph_count) \
    X(hb_face_reference_table) \
    X(hb_feature_from_string) \
    X(hb_font_create) \
    X(hb_font_destroy) \
    X(hb_font_get_face) \
    X(hb_font_get_nominal_glyph) \
    X(hb_font_make_immutable) \
    X(hb_font_set_ppem) \
    X(hb_font_set_scale) \
    X(hb_font_set_var_coords_design) \
    X(hb_ot_layout_collect_lookups) \
    X(hb_ot_layout_has_positioning) \
    X(hb_ot_layout_lookup_collect_glyphs) \
    X(hb_segment_properties_equal) \
    X(hb_set_create) \
    X(hb_set_destroy) \
    X(hb_set_next) \
    X(hb_shape_plan_create_cached) \
    X(hb_shape_plan_destroy) \
    X(hb_shape_plan_execute)

struct HarfBuzzCalls {
#define BFM_HARFBUZZ_FIELD(name) decltype(&::name) name = nullptr;
    BFM_HARFBUZZ_CALLS(BFM_HARFBUZZ_FIELD)
#undef BFM_HARFBUZZ_FIELD
};

const HarfBuzzCalls* loadHarfBuzz(std::string& error);
// Loads the library and every function once per process (later calls, from
// any thread, give the same table). Null with error ("libharfbuzz.so.0:
// cause") when the library or one of the functions is missing.

const HarfBuzzCalls& harfBuzz();
// The table loadHarfBuzz gave; only after it succeeded.
