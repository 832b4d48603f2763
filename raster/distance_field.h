// Distance fields of glyph outlines, computed from the outline itself: the
// true signed distance (one channel), and multi-channel fields whose median
// keeps corners sharp at any magnification. Outlines are read as FreeType
// gives them (lines, conic and cubic curves, either contour orientation,
// overlapping contours, even-odd or non-zero fill).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// sdf: the true signed distance; msdf: three channel distances whose
// median is the outline; mtsdf: msdf with the true distance as fourth.
enum class FieldType : uint8_t { Sdf, Msdf, Mtsdf };

struct FieldSettings {
    FieldType type = FieldType::Sdf;
    // Total distance range in pixels: the bytes span -range/2 (0) to
    // +range/2 (255) around the outline, inside positive.
    double range = 8;
    // Two edges of a contour meet at a corner when the angle between them
    // is below this (radians; pi is a straight continuation).
    double cornerAngle = 3.0;
};

int32_t fieldMargin(const FieldSettings& settings);
// Pixels the field adds on every side of the outline's box: range/2 rounded up.

// A field glyph: width x rows pixels, rows top-down, `channels` bytes a pixel
// (1 for sdf; 4 = R, G, B, A for msdf, alpha 255, and mtsdf, alpha the true
// distance). Pixel (x, y) holds the distance at its centre, the outline at
// pixel (left + x + 0.5, top - y - 0.5) of FreeType's y-up coordinates;
// byte = 127.5 + 255 * distance / range, rounded and clamped to 0..255.
// Pixels next to the outline are fitted instead, so that what an engine
// draws at any point within 1/4 pixel of the outline is the true distance
// there as nearly as least squares can make it (see field_fit.h): the
// bilinear blend of the true distance (sdf, mtsdf's alpha), the median of
// the channels' blends (msdf, mtsdf). Where the distance is linear (along
// a straight edge) that is the distance at the centre. Multi-channel
// texels whose blends put a point 1/4 pixel or more from the outline on
// its wrong side take the true distance in all channels. Fields of more than
// 167,772 pixels (about 410 x 410) keep the centres' distances.
struct FieldBitmap {
    int32_t width = 0, rows = 0, left = 0, top = 0;
    int32_t channels = 1;
    std::vector<uint8_t> bytes;
};

bool outlineField(const FT_Outline& outline, double scaleX, double scaleY, const FieldSettings& settings,
                  FieldBitmap& out);
// The field of an outline whose units are `scaleX` x `scaleY` pixels
// (1/64 for FreeType's 26.6 pixels; an outline loaded unscaled, in font
// units, keeps its full precision). An outline without contours
// gives an empty bitmap (0 x 0). The rectangle is the outline's exact
// bounding box, rounded out to whole pixels and grown by fieldMargin.
// False when the outline cannot be decomposed (broken point or contour
// indices) or is larger than 8192 pixels on a side; out is then empty.

uint8_t fieldCoverage(const uint8_t* pixel, int32_t channels, double range);
// The coverage an engine's shader draws from field bytes at scale 1: the
// median of R, G and B (the byte itself for one channel) as a distance,
// smoothstep over -0.5..+0.5 pixels, as 0..255.
