// Loading one glyph through FreeType and reading its bitmap, any pixel mode,
// either row order, into coverage or colour.
#include "raster/glyph_reader.h"

#include <cstring>
#include <utility>

#include FT_GLYPH_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

namespace {

// Bytes one row needs at the bitmap's pixel mode; -1 for modes we cannot read.
int64_t rowBytes(const FT_Bitmap& bitmap) {
    const int64_t w = bitmap.width;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (w + 7) / 8;
    case FT_PIXEL_MODE_GRAY2: return (w + 3) / 4;
    case FT_PIXEL_MODE_GRAY4: return (w + 1) / 2;
    case FT_PIXEL_MODE_GRAY: return w;
    case FT_PIXEL_MODE_BGRA: return w * 4;
    default: return -1;  // LCD, LCD_V and anything newer
    }
}

// Start of row `row` counted from the top. A negative pitch means the rows
// are stored bottom-up from the start of the buffer.
const uint8_t* rowStart(const FT_Bitmap& bitmap, uint32_t row) {
    const int64_t pitch = bitmap.pitch;
    const int64_t stored = pitch >= 0 ? row : static_cast<int64_t>(bitmap.rows) - 1 - row;
    return bitmap.buffer + stored * (pitch >= 0 ? pitch : -pitch);
}

// 8-bit grey of fewer levels than 256 (a strike or renderer that says so)
// is stretched to the full range; 256 levels, or a count that means nothing,
// are taken as they are.
bool stretchesGrey(const FT_Bitmap& bitmap) {
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays != 256 && bitmap.num_grays >= 2;
}

uint8_t stretch(uint8_t level, uint32_t levels) {
    return static_cast<uint8_t>((level * 255u + (levels - 1) / 2) / (levels - 1));
}

// One pixel of each packed mode, column x of the row at p.
uint8_t monoAt(const uint8_t* p, uint32_t x) { return ((p[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0; }
uint8_t grey2At(const uint8_t* p, uint32_t x) { return static_cast<uint8_t>(((p[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85); }
uint8_t grey4At(const uint8_t* p, uint32_t x) { return static_cast<uint8_t>(((p[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17); }
uint8_t alphaAt(const uint8_t* p, uint32_t x) { return p[static_cast<size_t>(x) * 4 + 3]; }

// The coverage of one row, count pixels from the left.
void coverageRow(const FT_Bitmap& bitmap, const uint8_t* p, uint8_t* dest, uint32_t count) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: for (uint32_t x = 0; x < count; ++x) dest[x] = monoAt(p, x); return;
    case FT_PIXEL_MODE_GRAY2: for (uint32_t x = 0; x < count; ++x) dest[x] = grey2At(p, x); return;
    case FT_PIXEL_MODE_GRAY4: for (uint32_t x = 0; x < count; ++x) dest[x] = grey4At(p, x); return;
    case FT_PIXEL_MODE_GRAY:
        if (stretchesGrey(bitmap)) {
            for (uint32_t x = 0; x < count; ++x) dest[x] = stretch(p[x], bitmap.num_grays);
        } else {
            std::memcpy(dest, p, count);
        }
        return;
    case FT_PIXEL_MODE_BGRA: for (uint32_t x = 0; x < count; ++x) dest[x] = alphaAt(p, x); return;
    default: std::memset(dest, 0, count); return;
    }
}

FT_Int32 loadFlags(const GlyphRequest& request) {
    FT_Int32 flags = request.colour ? FT_LOAD_COLOR : 0;
    if (request.mode == GlyphMode::Mono) flags |= FT_LOAD_TARGET_MONO;
    return flags;
}

// The distance field of glyph index's unhinted outline, taken in font
// units and scaled here: FreeType's scaled outline is rounded to 1/64
// pixel, which a magnified field shows. Variable fonts give their
// instance's outline only scaled.
bool readField(FT_Face face, FT_UInt index, const GlyphRequest& request, GlyphImage& out, FT_Error* freetypeError) {
    if (!loadGlyph(face, index, request, freetypeError)) return false;
    const FT_GlyphSlot slot = face->glyph;
    out.advance = (slot->linearHoriAdvance + 512) >> 10;  // 16.16 to 26.6
    double scaleX = 1.0 / 64, scaleY = 1.0 / 64;
    if (!FT_HAS_MULTIPLE_MASTERS(face) && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
        slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        scaleX = face->size->metrics.x_scale / 65536.0 / 64;
        scaleY = face->size->metrics.y_scale / 65536.0 / 64;
    } else if (!loadGlyph(face, index, request, freetypeError)) {
        return false;
    }
    FieldSettings settings = request.field;
    settings.type = request.mode == GlyphMode::Msdf    ? FieldType::Msdf
                    : request.mode == GlyphMode::Mtsdf ? FieldType::Mtsdf
                                                       : FieldType::Sdf;
    FieldBitmap field;
    if (!outlineField(slot->outline, scaleX, scaleY, settings, field)) return false;
    out.width = field.width;
    out.rows = field.rows;
    out.left = field.left;
    out.top = field.top;
    out.bytesPerPixel = field.channels;
    out.pixels = std::move(field.bytes);
    return true;
}

// The face's own stroker lives in its generic field and goes with the face.
void dropStroker(void* object) {
    const FT_Face face = static_cast<FT_Face>(object);
    FT_Stroker_Done(static_cast<FT_Stroker>(face->generic.data));
    face->generic.data = nullptr;
}

// A stroker for face: its own, made on first use, so that the stroker's
// buffers serve every glyph; or, when the face's generic field holds
// something else, one for this glyph alone.
class StrokerFor {
public:
    explicit StrokerFor(FT_Face face) {
        if (face->generic.finalizer == dropStroker) {
            stroker_ = static_cast<FT_Stroker>(face->generic.data);
            return;
        }
        if ((error_ = FT_Stroker_New(face->glyph->library, &stroker_)) != 0) {
            stroker_ = nullptr;
            return;
        }
        own_ = face->generic.data != nullptr || face->generic.finalizer != nullptr;
        if (!own_) {
            face->generic.data = stroker_;
            face->generic.finalizer = dropStroker;
        }
    }
    ~StrokerFor() {
        if (own_) FT_Stroker_Done(stroker_);
    }
    StrokerFor(const StrokerFor&) = delete;
    StrokerFor& operator=(const StrokerFor&) = delete;
    FT_Stroker get() const { return stroker_; }
    FT_Error error() const { return error_; }  // FT_Stroker_New's, 0 when there is a stroker

private:
    FT_Stroker stroker_ = nullptr;
    FT_Error error_ = 0;
    bool own_ = false;
};

// The stroker's outside border of source, exported into outline, whose
// arrays grow to hold it.
FT_Error outsideBorder(FT_Stroker stroker, const FT_Outline& source, FT_Outline& outline,
                       std::vector<FT_Vector>& points, std::vector<unsigned char>& tags, std::vector<short>& contours) {
    FT_Error error = FT_Stroker_ParseOutline(stroker, const_cast<FT_Outline*>(&source), false);
    const FT_StrokerBorder border = FT_Outline_GetOutsideBorder(const_cast<FT_Outline*>(&source));
    FT_UInt pointCount = 0, contourCount = 0;
    if (error == 0) error = FT_Stroker_GetBorderCounts(stroker, border, &pointCount, &contourCount);
    if (error != 0) return error;
    points.resize(pointCount);
    tags.resize(pointCount);
    contours.resize(contourCount);
    outline = FT_Outline();
    outline.points = points.data();
    outline.tags = reinterpret_cast<char*>(tags.data());
    outline.contours = contours.data();
    FT_Stroker_ExportBorder(stroker, border, &outline);
    return 0;
}

// The outside border of the slot's outline stroked width pixels out and
// filled, rendered in mode: the glyph grown by width. The slot is left as
// it is. error gets FreeType's error (0 when FreeType did not fail but its
// bitmap cannot be read).
bool strokeSlot(FT_Face face, int32_t width, FT_Render_Mode mode, GlyphPlane& out, FT_Error& error) {
    const StrokerFor stroker(face);
    if ((error = stroker.error()) != 0) return false;
    FT_Stroker_Set(stroker.get(), static_cast<FT_Fixed>(width) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    if (mode == FT_RENDER_MODE_NORMAL) {
        // Anti-aliased: the border rendered straight into the plane, in the
        // box FreeType's smooth renderer gives it (its control box out to
        // whole pixels), as FT_Glyph_To_Bitmap would render it.
        thread_local std::vector<FT_Vector> points;
        thread_local std::vector<unsigned char> tags;
        thread_local std::vector<short> contours;
        FT_Outline border;
        if ((error = outsideBorder(stroker.get(), face->glyph->outline, border, points, tags, contours)) != 0) return false;
        FT_BBox box;
        FT_Outline_Get_CBox(&border, &box);
        const FT_Pos x0 = box.xMin >> 6, y0 = box.yMin >> 6, x1 = (box.xMax + 63) >> 6, y1 = (box.yMax + 63) >> 6;
        if (x0 < -0x8000 || x1 > 0x7FFF || y0 < -0x8000 || y1 > 0x7FFF) {
            error = FT_Err_Raster_Overflow;
            return false;
        }
        out.left = static_cast<int32_t>(x0);
        out.top = static_cast<int32_t>(y1);
        out.width = static_cast<int32_t>(x1 - x0);
        out.rows = static_cast<int32_t>(y1 - y0);
        out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
        if (out.coverage.empty()) return true;
        FT_Bitmap target = {};
        target.rows = static_cast<unsigned>(out.rows);
        target.width = static_cast<unsigned>(out.width);
        target.pitch = out.width;
        target.buffer = out.coverage.data();
        target.num_grays = 256;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline_Translate(&border, -x0 * 64, -y0 * 64);
        return (error = FT_Outline_Get_Bitmap(face->glyph->library, &border, &target)) == 0;
    }
    FT_Glyph glyph = nullptr;
    if ((error = FT_Get_Glyph(face->glyph, &glyph)) != 0) return false;
    // Both calls leave glyph as it was when they fail.
    error = FT_Glyph_StrokeBorder(&glyph, stroker.get(), false, true);
    if (error == 0) error = FT_Glyph_To_Bitmap(&glyph, mode, nullptr, true);
    bool ok = error == 0;
    if (ok) {
        const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
        ok = glyphBitmapReadable(bitmap->bitmap);
        out.width = static_cast<int32_t>(bitmap->bitmap.width);
        out.rows = static_cast<int32_t>(bitmap->bitmap.rows);
        out.left = bitmap->left;
        out.top = bitmap->top;
        if (ok) {
            out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows));
            copyGlyphCoverage(bitmap->bitmap, out.coverage.data(), static_cast<size_t>(out.width));
        }
    }
    FT_Done_Glyph(glyph);
    return ok;
}

// Loads glyph index as loadGlyph does, stroking its outline between loading
// and rendering.
bool loadStroked(FT_Face face, FT_UInt index, const GlyphRequest& request, GlyphImage& out, FT_Error* freetypeError) {
    FT_Error error = FT_Load_Glyph(face, index, loadFlags(request));
    bool ok = error == 0;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Render_Mode mode = request.mode == GlyphMode::Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    if (ok && slot->format == FT_GLYPH_FORMAT_OUTLINE) out.stroked = ok = strokeSlot(face, request.stroke, mode, out.stroke, error);
    // What FT_LOAD_RENDER does after loading.
    if (ok && slot->format != FT_GLYPH_FORMAT_BITMAP) ok = (error = FT_Render_Glyph(slot, mode)) == 0;
    if (freetypeError != nullptr) *freetypeError = error;
    return ok;
}

}  // namespace

FT_UInt glyphIndexOf(FT_Face face, uint32_t code) {
    return face->charmap != nullptr ? FT_Get_Char_Index(face, code) : static_cast<FT_UInt>(code);
}

bool loadGlyph(FT_Face face, FT_UInt index, const GlyphRequest& request, FT_Error* freetypeError) {
    const bool field = isField(request.mode);
    const FT_Error error =
        FT_Load_Glyph(face, index, field ? FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP : loadFlags(request) | FT_LOAD_RENDER);
    if (freetypeError != nullptr) *freetypeError = error;
    return error == 0 && (!field || face->glyph->format == FT_GLYPH_FORMAT_OUTLINE);
}

bool readGlyph(FT_Face face, FT_UInt index, const GlyphRequest& request, GlyphImage& out, FT_Error* freetypeError) {
    if (isField(request.mode)) return readField(face, index, request, out, freetypeError);
    out.stroked = false;
    out.stroke = GlyphPlane();
    if (request.stroke > 0 && !request.colour ? !loadStroked(face, index, request, out, freetypeError)
                                              : !loadGlyph(face, index, request, freetypeError)) {
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A broken font can claim a bitmap it has no bytes for.
    if (!glyphBitmapReadable(bitmap)) return false;
    out.width = static_cast<int32_t>(bitmap.width);
    out.rows = static_cast<int32_t>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = slot->advance.x;
    const bool colour = request.colour && bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    out.bytesPerPixel = colour ? 4 : 1;
    const size_t stride = static_cast<size_t>(bitmap.width) * static_cast<size_t>(out.bytesPerPixel);
    out.pixels.resize(stride * bitmap.rows);
    if (colour) {
        copyGlyphColour(bitmap, out.pixels.data(), stride);
    } else {
        copyGlyphCoverage(bitmap, out.pixels.data(), stride);
    }
    return true;
}

const char* freetypeErrorText(FT_Error error) {
    // FreeType's error table, spelled out by its own header.
#undef FTERRORS_H_
#define FT_ERROR_START_LIST switch (FT_ERROR_BASE(error)) {
#define FT_ERRORDEF(e, v, s) \
    case v: return s;
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    return "unknown error";
}

bool glyphBitmapReadable(const FT_Bitmap& bitmap) {
    if (bitmap.width == 0 || bitmap.rows == 0) return true;
    const int64_t need = rowBytes(bitmap);
    if (need < 0 || bitmap.buffer == nullptr) return false;
    const int64_t pitch = bitmap.pitch;
    return (pitch >= 0 ? pitch : -pitch) >= need;
}

uint8_t glyphCoverage(const FT_Bitmap& bitmap, uint32_t row, uint32_t col) {
    const uint8_t* p = rowStart(bitmap, row);
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return monoAt(p, col);
    case FT_PIXEL_MODE_GRAY2: return grey2At(p, col);
    case FT_PIXEL_MODE_GRAY4: return grey4At(p, col);
    case FT_PIXEL_MODE_GRAY: return stretchesGrey(bitmap) ? stretch(p[col], bitmap.num_grays) : p[col];
    case FT_PIXEL_MODE_BGRA: return alphaAt(p, col);
    default: return 0;
    }
}

bool glyphBytesAreCoverage(const FT_Bitmap& bitmap) {
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && !stretchesGrey(bitmap) && bitmap.pitch > 0;
}

void copyGlyphCoverage(const FT_Bitmap& bitmap, uint8_t* dest, size_t stride) {
    if (bitmap.width == 0) return;
    for (uint32_t row = 0; row < bitmap.rows; ++row, dest += stride) {
        coverageRow(bitmap, rowStart(bitmap, row), dest, bitmap.width);
    }
}

void copyGlyphColour(const FT_Bitmap& bitmap, uint8_t* dest, size_t stride) {
    if (bitmap.width == 0) return;
    const size_t width = bitmap.width;
    std::vector<uint8_t> coverage(bitmap.pixel_mode == FT_PIXEL_MODE_BGRA ? 0 : width);
    for (uint32_t row = 0; row < bitmap.rows; ++row, dest += stride) {
        const uint8_t* p = rowStart(bitmap, row);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            std::memcpy(dest, p, width * 4);
            continue;
        }
        coverageRow(bitmap, p, coverage.data(), bitmap.width);
        for (size_t x = 0; x < width; ++x) {
            dest[x * 4] = dest[x * 4 + 1] = dest[x * 4 + 2] = 0;
            dest[x * 4 + 3] = coverage[x];
        }
    }
}
