// The distance field generator on outlines decoded from the input: a
// settings byte (field type, range), the corner angle, then contours of
// up to 64 points each (x, y in 26.6 pixels within +-32 px, a tag), with
// contour ends that may be out of order or past the points. Whatever the
// outline, the call either refuses it with nothing out or gives a field
// of its stated size whose bytes keep the promises of their type.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "raster/distance_field.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    FuzzBytes in(data, size);
    const uint8_t settingsByte = in.u8();
    FieldSettings settings;
    settings.type = static_cast<FieldType>(settingsByte % 3);
    settings.range = 1 + (settingsByte >> 2) % 16;
    settings.cornerAngle = 0.05 + (in.u8() % 64) * 0.049;

    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    const int contours = 1 + in.u8() % 8;
    for (int c = 0; c < contours && !in.empty(); ++c) {
        const int count = 1 + in.u8() % 64;
        for (int k = 0; k < count && !in.empty(); ++k) {
            points.push_back(FT_Vector{in.i16() % 2048, in.i16() % 2048});
            const uint8_t tag = in.u8();
            tags.push_back(static_cast<char>(tag & 3));  // on, conic, cubic (and the unused 2)
            if (tag & 0x80) break;  // a contour end written as the fuzzer says
        }
        const uint8_t endByte = in.u8();
        ends.push_back(static_cast<short>((endByte & 0x80) ? endByte & 0x7F : static_cast<int>(points.size()) - 1));
    }
    FT_Outline outline{};
    outline.n_points = static_cast<short>(points.size());
    outline.n_contours = static_cast<short>(ends.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    outline.flags = (settingsByte & 0x80) != 0 ? FT_OUTLINE_EVEN_ODD_FILL : 0;

    FieldBitmap field;
    if (!outlineField(outline, 1.0 / 64, 1.0 / 64, settings, field)) {
        FUZZ_CHECK(field.bytes.empty() && field.width == 0 && field.rows == 0);
        return 0;
    }
    FUZZ_CHECK(field.width >= 0 && field.rows >= 0);
    FUZZ_CHECK(field.channels == (settings.type == FieldType::Sdf ? 1 : 4));
    FUZZ_CHECK(field.bytes.size() ==
               static_cast<size_t>(field.width) * static_cast<size_t>(field.rows) * static_cast<size_t>(field.channels));
    const int32_t margin = fieldMargin(settings);
    if (field.width > 0) {
        FUZZ_CHECK(field.width >= 2 * margin && field.rows >= 2 * margin);
        // The rectangle's corner pixel is at least sqrt(2) (margin - 1/2)
        // from the outline's box: where that passes half the range, its
        // true distance is the farthest outside.
        const double out = 1.41421356 * (margin - 0.5);
        const size_t truth = settings.type == FieldType::Sdf ? 0 : 3;
        if (out > settings.range / 2 && settings.type != FieldType::Msdf) FUZZ_CHECK(field.bytes[truth] == 0);
    }
    if (settings.type == FieldType::Msdf) {
        for (size_t k = 3; k < field.bytes.size(); k += 4) FUZZ_CHECK(field.bytes[k] == 255);
    }
    return 0;
}
