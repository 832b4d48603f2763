// Glyph rendering with FreeType: each worker thread owns a library and one
// face per font, takes characters in chunks and writes each result into its
// own slot, so the output does not depend on the number of workers. Each
// glyph is loaded once, rendered as it is loaded.
#include "export/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "export/face_choice.h"
#include "export/font_facts.h"
#include "export/glyph_looks.h"
#include "export/kerning.h"
#include "export/worker_pool.h"
#include "platform/clock.h"
#include "platform/staged_files.h"

// A FreeType library with every font opened at the export size.
struct Faces {
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
    std::vector<bool> colour;          // per face: has colour glyphs
    std::vector<double> strikeScale;   // per face: a bitmap strike scaled to the size (1: as it is)
    const GlyphLooks* looks = nullptr;
    GlyphMode mode = GlyphMode::Coverage;
    FieldSettings field;
    Faces() = default;
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    ~Faces() {
        for (FT_Face f : faces) FT_Done_Face(f);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

OpenFonts::OpenFonts() = default;
OpenFonts::~OpenFonts() = default;
void OpenFonts::close() { faces.reset(); }
FT_Face OpenFonts::face(size_t font) const {
    return faces == nullptr || font >= faces->faces.size() ? nullptr : faces->faces[font];
}

namespace {

FT_Error setSize(FT_Face face, const GlyphSizing& sizing) {
    return sizing.usePoints ? FT_Set_Char_Size(face, 0, sizing.points64, static_cast<FT_UInt>(sizing.dpi),
                                               static_cast<FT_UInt>(sizing.dpi))
                            : FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sizing.pixels));
}

// Why a face cannot be set to the sizing: the sizes a bitmap-only font has.
std::string missingSizeText(FT_Face face, const GlyphSizing& sizing) {
    const int64_t px = sizing.usePoints ? (int64_t{sizing.points64} * sizing.dpi / 72 + 32) >> 6 : sizing.pixels;
    const std::vector<int32_t> sizes = strikeSizes(face);
    if (sizes.empty()) return "the font has no glyphs of that size";
    std::string list;
    for (int32_t s : sizes) list += (list.empty() ? "" : ", ") + std::to_string(s);
    return "no glyphs at " + std::to_string(px) + " px; sizes: " + list;
}

// For a colour font of bitmap strikes only: the nearest strike larger than
// the size asked for (else the largest), and the factor that scales it down
// (or up) to that size.
bool selectLargerStrike(FT_Face face, const GlyphSizing& sizing, double& scale) {
    if (face->num_fixed_sizes < 1) return false;
    const double px = sizing.usePoints ? sizing.points64 / 64.0 * sizing.dpi / 72.0 : sizing.pixels;
    FT_Int best = -1;
    for (FT_Int i = 0; i < face->num_fixed_sizes; ++i) {
        const double ppem = face->available_sizes[i].y_ppem / 64.0;
        const double bestPpem = best < 0 ? 0 : face->available_sizes[best].y_ppem / 64.0;
        const bool larger = ppem >= px, bestLarger = best >= 0 && bestPpem >= px;
        if (best < 0 || (larger && (!bestLarger || ppem < bestPpem)) || (!larger && !bestLarger && ppem > bestPpem)) best = i;
    }
    if (FT_Select_Size(face, best) != 0) return false;
    scale = px / (face->available_sizes[best].y_ppem / 64.0);
    return scale > 0 && scale <= 1;  // only ever scaled down
}

// Readies the library for the sizing: the TrueType driver takes its
// interpreter from it.
bool setUpRendering(FT_Library library, const GlyphSizing& sizing, std::string& error) {
    FT_UInt classic = TT_INTERPRETER_VERSION_35;
    if (sizing.classicHinting && FT_Property_Set(library, "truetype", "interpreter-version", &classic) != 0) {
        error = "FreeType has no classic TrueType interpreter";
        return false;
    }
    return true;
}

// The bytes of font f as `opened` holds them in memory (FreeType maps a
// font it opens by path), or null.
const FT_Byte* mappedBytes(const Faces* opened, size_t f, FT_Long& size) {
    if (opened == nullptr || f >= opened->faces.size() || opened->faces[f]->stream == nullptr) return nullptr;
    size = static_cast<FT_Long>(opened->faces[f]->stream->size);
    return opened->faces[f]->stream->base;
}

// With `opened`, the same fonts open already: a font opened by path is
// read from the bytes that one maps, which spares each worker opening and
// mapping the file (and unmapping it at its end, which stops every core
// the process runs on).
bool openFaces(const std::vector<FontBytes>& fonts, const GlyphSizing& sizing, Faces& out, std::string& error,
               const Faces* opened = nullptr) {
    if (const FT_Error started = FT_Init_FreeType(&out.library); started != 0) {
        out.library = nullptr;
        error = started == FT_Err_Out_Of_Memory ? "not enough memory (FreeType cannot start)" : "FreeType cannot start";
        return false;
    }
    out.mode = sizing.mode;
    out.field = sizing.field;
    if (!setUpRendering(out.library, sizing, error)) return false;
    for (const FontBytes& font : fonts) {
        FT_Face face = nullptr;
        const FT_Long index = static_cast<FT_Long>(font.faceIndex);
        FT_Long mappedSize = 0;
        const FT_Byte* mapped = font.openByPath ? mappedBytes(opened, out.faces.size(), mappedSize) : nullptr;
        // What the mapped bytes alone do not open (a font of more than one
        // file) is opened as before.
        FT_Error failed = mapped != nullptr ? FT_New_Memory_Face(out.library, mapped, mappedSize, index, &face) : 0;
        if (mapped == nullptr || (failed != 0 && failed != FT_Err_Out_Of_Memory)) {
            failed = font.openByPath ? FT_New_Face(out.library, font.name.c_str(), index, &face)
                                     : FT_New_Memory_Face(out.library, reinterpret_cast<const FT_Byte*>(font.bytes.data()),
                                                          static_cast<FT_Long>(font.bytes.size()), index, &face);
        }
        if (failed != 0) {
            // Out of memory or of file handles is no fault of the file.
            error = failed == FT_Err_Out_Of_Memory ? "not enough memory (FreeType opening " + font.name + ")"
                    : failed == FT_Err_Cannot_Open_Resource && font.openByPath
                        ? font.name + ": cannot be opened: " + lastFailure()
                        : font.name + ": not a font file FreeType can read";
            return false;
        }
        out.faces.push_back(face);
        if (!applyFaceCoords(face, font.coords)) {
            error = font.name + ": FreeType refuses the axis values";
            return false;
        }
        out.colour.push_back(hasColourGlyphs(face));
        out.strikeScale.push_back(1.0);
        const FT_Error sized = setSize(face, sizing);
        if (sized == FT_Err_Out_Of_Memory) {
            error = "not enough memory (FreeType sizing " + font.name + ")";
            return false;
        }
        if (sized != 0 && !(out.colour.back() && selectLargerStrike(face, sizing, out.strikeScale.back()))) {
            error = font.name + ": " + missingSizeText(face, sizing);
            return false;
        }
    }
    out.looks = sizing.looks;
    return true;
}

// What became of one character: rendered; in no font; left out with a
// reason (FreeType refuses it, or a field glyph has no outline); or
// FreeType ran out of memory on it.
enum class Outcome : uint8_t { Rendered, Missing, Refused, OutOfMemory };

// The fields of a glyph as read (a GlyphImage or a LookedGlyph), for
// character code of font f; pixels are taken by the caller.
template <typename Read>
void takeFields(const Read& read, uint32_t code, size_t f, GlyphBitmap& out) {
    out.code = code;
    out.font = static_cast<int32_t>(f);
    out.width = read.width;
    out.rows = read.rows;
    out.left = read.left;
    out.top = read.top;
    out.advance = read.advance;
}

// A colour glyph or one with looks, as its RGBA picture.
Outcome renderPicture(const Faces& faces, size_t f, FT_UInt index, uint32_t code, GlyphBitmap& out, std::string& why) {
    static const GlyphLooks kPlain;
    LookedGlyph picture;
    const GlyphLooks& looks = faces.looks != nullptr ? *faces.looks : kPlain;
    if (!renderLookedGlyph(faces.faces[f], index, faces.colour[f], faces.strikeScale[f], looks, picture, why)) {
        why = ": " + (faces.colour[f] ? std::string("FreeType refuses its colour glyph") : why);
        return Outcome::Refused;
    }
    takeFields(picture, code, f, out);
    out.rgba = std::move(picture.rgba);
    return Outcome::Rendered;
}

// Renders one character from the first face that maps it. out.font is set
// whatever the outcome but Missing, so that a refusal can name the font;
// why gets the refusal's reason as it follows the character's name
// (": FreeType cannot render it: raster overflow").
// image is the worker's scratch for FreeType's bitmap; coverage goes into
// a buffer of `pixels`.
Outcome renderOne(const Faces& faces, uint32_t code, GlyphImage& image, const ArenaAllocator<uint8_t>& pixels,
                  GlyphBitmap& out, std::string& why) {
    for (size_t f = 0; f < faces.faces.size(); ++f) {
        FT_Face face = faces.faces[f];
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0) continue;
        out.font = static_cast<int32_t>(f);
        const bool looked = faces.looks != nullptr && faces.looks->effects();
        if (!isField(faces.mode) && (looked || faces.colour[f])) return renderPicture(faces, f, index, code, out, why);
        GlyphRequest request{faces.mode};
        request.field = faces.field;
        FT_Error error = 0;
        if (!readGlyph(face, index, request, image, &error)) {
            if (error == FT_Err_Out_Of_Memory) return Outcome::OutOfMemory;
            const bool outlines = FT_IS_SCALABLE(face);
            if (isField(faces.mode) && (error == 0 || !outlines))
                why = " has no outline FreeType can decompose for a distance field";
            else if (error != 0)
                why = std::string(": FreeType cannot ") + (isField(faces.mode) ? "load its outline: " : "render it: ") +
                      freetypeErrorText(error);
            else why = ": FreeType gives it as a bitmap the export cannot read";
            return Outcome::Refused;
        }
        takeFields(image, code, f, out);
        // Multi-channel distance fields are R, G, B, A as they go on the page.
        if (image.bytesPerPixel == 4) out.rgba = std::move(image.pixels);
        else {
            out.coverage = GlyphPixels(image.pixels.size(), pixels);
            if (!image.pixels.empty()) std::memcpy(out.coverage.data(), image.pixels.data(), image.pixels.size());
        }
        return Outcome::Rendered;
    }
    return Outcome::Missing;
}

// The order in which the workers take a few distance field glyphs each:
// the costliest first, so that the last to be taken are the cheapest and
// no worker is left with a large one after the others are done. A field's
// work grows with its outline's points (loaded unscaled, which costs well
// under a microsecond a glyph of a TrueType font). Empty for the given
// order: many glyphs a worker even out by themselves.
std::vector<size_t> costliestFirst(const Faces* faces, const std::vector<uint32_t>& codes, size_t workers) {
    constexpr size_t kFewPerWorker = 16;
    if (faces == nullptr || !isField(faces->mode) || workers < 2 || codes.size() > kFewPerWorker * workers) return {};
    std::vector<int32_t> points(codes.size(), 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        for (FT_Face face : faces->faces) {
            const FT_UInt index = FT_Get_Char_Index(face, codes[i]);
            if (index == 0) continue;
            if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
                face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                points[i] = face->glyph->outline.n_points;
            }
            break;
        }
    }
    std::vector<size_t> order(codes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return points[a] > points[b]; });
    return order;
}

}  // namespace

int64_t glyphCost(const GlyphSizing& sizing) {
    // A distance field glyph measures every pixel of its grown rectangle
    // against the outline near it: about a hundred coverage glyphs' work.
    double cost = isField(sizing.mode) ? 100 : 1;
    const double em = sizing.usePoints ? sizing.points64 / 64.0 * sizing.dpi / 72.0 : sizing.pixels;
    // Above a small em the work grows with the glyph's area.
    if (em > 128) cost *= (em / 128) * (em / 128);
    return std::max<int64_t>(1, static_cast<int64_t>(cost));
}

std::string codePointName(uint32_t code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", code);
    return buf;
}

bool checkFonts(const std::vector<FontBytes>& fonts, const GlyphSizing& sizing, FaceMetrics& metrics,
                std::string& error, OpenFonts* keep) {
    if (fonts.empty()) {
        error = "no font given";
        return false;
    }
    auto faces = std::make_unique<Faces>();
    if (!openFaces(fonts, sizing, *faces, error)) return false;
    const FT_Face first = faces->faces[0];
    metrics.family = first->family_name != nullptr ? first->family_name : "";
    // A scaled strike's metrics scale with it.
    const double scale = faces->strikeScale[0];
    const FT_Size_Metrics& m = first->size->metrics;
    auto scaled = [scale](FT_Pos v) { return scale == 1.0 ? v : static_cast<FT_Pos>(std::nearbyint(v * scale)); };
    metrics.pixelSize = scale == 1.0 ? m.y_ppem : static_cast<int32_t>(std::nearbyint(m.y_ppem * scale));
    metrics.base = static_cast<int32_t>((scaled(m.ascender) + 63) >> 6);
    metrics.lineHeight = static_cast<int32_t>((scaled(m.height) + 32) >> 6);
    metrics.descent = static_cast<int32_t>((-scaled(m.descender) + 63) >> 6);
    metrics.colour = false;
    for (bool c : faces->colour) metrics.colour = metrics.colour || c;
    if (FT_IS_SCALABLE(first)) {
        const FT_Long thickness = FT_MulFix(first->underline_thickness, first->size->metrics.y_scale);
        const FT_Long centre = FT_MulFix(first->underline_position, first->size->metrics.y_scale);
        metrics.underlineThickness = static_cast<int32_t>((thickness + 32) >> 6);
        metrics.underlinePosition = static_cast<int32_t>((centre + 32) >> 6);
    }
    metrics.emScales.clear();
    for (FT_Face face : faces->faces) metrics.emScales.push_back(kerningScale(face));
    if (keep != nullptr) keep->faces = std::move(faces);
    return true;
}

bool renderGlyphs(const std::vector<FontBytes>& fonts, const GlyphSizing& sizing,
                  const std::vector<uint32_t>& codes, int32_t workers, const Progress* progress,
                  std::vector<GlyphBitmap>& glyphs, std::vector<uint32_t>& missing, std::string& error,
                  OpenFonts* opened, std::vector<std::string>* refused) {
    glyphs.clear();
    missing.clear();
    const size_t n = codes.size();
    // Workers take characters in chunks. A worker that joins opens its own
    // faces first, which costs about as much as rendering a few dozen
    // glyphs, so with no count given small sets get fewer workers, and one
    // that finds too little left to pay for that leaves it to the others.
    constexpr size_t kPerWorker = 48, kMaxChunk = 64;
    const size_t cost = static_cast<size_t>(glyphCost(sizing));
    const size_t kWorthOpening = std::max<size_t>(1, 32 / cost);
    size_t count = workers > 0 ? static_cast<size_t>(workers)
                               : workerCount(0, (n * cost + kPerWorker - 1) / kPerWorker);
    count = std::max<size_t>(1, std::min(count, n));
    // About four chunks a worker, so that one slow chunk does not hold up
    // the rest.
    const size_t chunk = std::clamp<size_t>(n / (count * 4), 1, kMaxChunk);

    // Each glyph is loaded and rendered in one go: its size comes with its
    // bitmap, and a glyph FreeType refuses is known before anything is
    // placed.
    std::vector<GlyphBitmap> slots(n);
    std::vector<Outcome> outcomes(n, Outcome::Missing);
    std::vector<std::string> openErrors(count);
    std::vector<std::vector<std::pair<size_t, std::string>>> reasons(count);  // per worker: refusals
    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    const std::vector<size_t> order =
        costliestFirst(opened != nullptr ? opened->faces.get() : nullptr, codes, count);

    // Worker `id` renders chunks until none are left; the calling thread
    // (id 0) reports progress between its chunks.
    const std::function<void(size_t)> work = [&](size_t id) {
        if (id != 0 && next.load() + kWorthOpening >= n) return;  // too little left to open faces for
        Faces own;
        const bool mine = id != 0 || opened == nullptr || opened->faces == nullptr;
        const Faces* faces = mine ? &own : opened->faces.get();
        int64_t lastReport = steadyMicroseconds();
        if (mine && !openFaces(fonts, sizing, own, openErrors[id], opened != nullptr ? opened->faces.get() : nullptr)) {
            // The fonts opened once already: a helper that cannot open them
            // again (out of memory or file handles) leaves its share to the
            // others.
            if (id != 0) openErrors[id].clear();
            else stop = true;
            return;
        }
        std::string why;
        // The worker's glyphs take their bytes from its own arena, and
        // FreeType's bitmap is read into one scratch image.
        const ArenaAllocator<uint8_t> pixels(std::make_shared<PixelArena>());
        GlyphImage image;
        while (!stop.load(std::memory_order_relaxed)) {
            const size_t start = next.fetch_add(chunk);
            if (start >= n) break;
            const size_t end = std::min(n, start + chunk);
            for (size_t k = start; k < end; ++k) {
                const size_t i = order.empty() ? k : order[k];
                outcomes[i] = renderOne(*faces, codes[i], image, pixels, slots[i], why);
                if (outcomes[i] == Outcome::Refused) reasons[id].emplace_back(i, std::move(why));
                if (outcomes[i] == Outcome::OutOfMemory) stop = true;
                why.clear();
            }
            done.fetch_add(end - start, std::memory_order_relaxed);
            const int64_t now = steadyMicroseconds();
            if (id == 0 && now - lastReport >= 50'000) {
                lastReport = now;
                reportProgress(progress, static_cast<int64_t>(done.load()), static_cast<int64_t>(n));
            }
        }
    };
    // A worker that runs out of memory stops them all; the pool's threads
    // must not throw.
    std::atomic<bool> outOfMemory{false};
    runOnWorkers(count, [&](size_t id) {
        try {
            work(id);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            stop = true;
        }
    });
    if (outOfMemory) {
        error = "not enough memory (rendering " + std::to_string(n) + " glyphs)";
        return false;
    }
    for (const std::string& e : openErrors) {
        if (!e.empty()) {
            error = e;
            return false;
        }
    }
    // The first one in character order, so the message does not depend on
    // which worker met it first.
    for (size_t i = 0; i < n; ++i) {
        if (outcomes[i] == Outcome::OutOfMemory) {
            error = "not enough memory (FreeType rendering " + codePointName(codes[i]) + " of " +
                    fonts[static_cast<size_t>(slots[i].font)].name + ")";
            return false;
        }
    }
    if (refused != nullptr) {
        std::vector<std::pair<size_t, std::string>> all;
        for (auto& r : reasons) all.insert(all.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [i, why] : all)
            refused->push_back(fonts[static_cast<size_t>(slots[i].font)].name + ": " + codePointName(codes[i]) + why);
    }
    // Usually every character is rendered: the slots are the glyphs.
    if (std::all_of(outcomes.begin(), outcomes.end(), [](Outcome o) { return o == Outcome::Rendered; })) {
        glyphs.swap(slots);
        return true;
    }
    glyphs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (outcomes[i] == Outcome::Rendered) glyphs.push_back(std::move(slots[i]));
        else if (outcomes[i] == Outcome::Missing) missing.push_back(codes[i]);
    }
    return true;
}
