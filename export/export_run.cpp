// The stages of an export, one after another: resolve the output, load the
// fonts and characters, render the glyphs and pack their rectangles, build
// the model, write the files the format's row names.
#include "export/export_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "export/bmfont_model.h"
#include "export/charset.h"
#include "raster/distance_field.h"
#include "export/export_kerning.h"
#include "export/export_measure.h"
#include "export/formats.h"
#include "export/glyphs.h"
#include "export/output_files.h"
#include "export/packing.h"
#include "export/pages.h"
#include "export/preview.h"
#include "export/rgba_pages.h"
#include "export/worker_pool.h"
#include "platform/files.h"

namespace {

// Why a file given as input cannot be read, in words.
std::string whyUnreadable(const std::string& path, const FileFailure& why) {
    switch (why.kind) {
        case FileFailure::Missing: return path + ": no such file";
        case FileFailure::Folder: return path + ": is a folder, not a file";
        case FileFailure::NotAFile: return path + ": not a regular file";
        case FileFailure::OutOfMemory: return "not enough memory (reading " + path + ")";
        default: return path + ": cannot be read: " + failureText(why);
    }
}

void tellProgress(const ExportProgress* progress, int64_t glyphsDone, int64_t glyphsTotal, int32_t pagesDone,
            int32_t pagesTotal) {
    if (progress != nullptr && progress->report != nullptr) {
        progress->report(progress->context, glyphsDone, glyphsTotal, pagesDone, pagesTotal);
    }
}

struct GlyphProgress {
    const ExportProgress* progress;
};
void glyphProgress(void* context, int64_t done, int64_t total) {
    tellProgress(static_cast<GlyphProgress*>(context)->progress, done, total, 0, 0);
}


// The preview picture's folder and file name ("." when the path has no
// folder).
void splitPreviewPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Before anything is rendered: the preview text is UTF-8 and the picture
// has a folder to go to.
bool checkPreview(const ExportOptions& options, std::string& error) {
    if (options.previewText.empty()) return true;
    std::vector<std::vector<uint32_t>> lines;
    std::string why;
    if (!previewLines(options.previewText, lines, why)) {
        error = "the preview text: " + why;
        return false;
    }
    if (options.dryRun) return true;  // the picture stays in memory
    std::string folder, name;
    splitPreviewPath(options.previewFile, folder, name);
    if (name.empty()) {
        error = options.previewFile + ": the preview needs a file name after the folder";
        return false;
    }
    if (!isFolder(folder)) {
        error = folder + ": no such folder";
        return false;
    }
    return true;
}

// Draws the preview from pages painted as the page files are (the files
// are lossless PNG of the same pixels) and writes it under a temporary name
// in its own folder. outputs: the export's own files, which the picture
// must not replace.
uint32_t idOf(const BmChar& c) { return c.id; }
uint32_t idOf(uint32_t code) { return code; }

bool stagePreview(const ExportOptions& options, const BmFont& font, const PageLayout& layout,
                  const std::vector<GlyphBitmap>& glyphs, const PageStyle& style,
                  const std::vector<std::string>& outputs, OutputFiles* staged, std::string& error,
                  std::vector<std::string>& notes) {
    if (options.previewText.empty()) return true;
    std::string folder, name;
    splitPreviewPath(options.previewFile, folder, name);
    const std::string target = resolvedPath(options.previewFile);
    for (const std::string& out : outputs) {
        if (!target.empty() && resolvedPath(out) == target) {
            error = options.previewFile + ": the preview would replace a file of the export";
            return false;
        }
    }
    std::vector<std::vector<uint32_t>> lines;
    std::string why;
    previewLines(options.previewText, lines, why);  // checked before rendering
    // A distance field is drawn as an engine's shader draws it at scale 1:
    // white ink (the glyph colour fields are used with) of the coverage its
    // field gives.
    const PagePainter paint = [&](int32_t page, PageImage& image, std::string& message) {
        if (!paintPage(layout, page, glyphs, options.padding, style, options.workers, image)) {
            message = "not enough memory (preview page " + std::to_string(page) + ")";
            return false;
        }
        if (!style.field) return true;
        const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        for (size_t p = 0; p < pixels; ++p) {
            uint8_t* px = image.rgba.get() + p * 4;
            const uint8_t ink = options.field == DistanceField::Sdf ? fieldCoverage(px + 3, 1, options.distanceRange)
                                                                    : fieldCoverage(px, 4, options.distanceRange);
            px[0] = px[1] = px[2] = 255;
            px[3] = ink;
        }
        return true;
    };
    std::vector<uint32_t> absent;
    for (const std::vector<uint32_t>& line : lines) {
        for (uint32_t code : line) {
            const bool known = std::binary_search(font.chars.begin(), font.chars.end(), code,
                                                  [](const auto& a, const auto& b) {
                                                      return idOf(a) < idOf(b);
                                                  });
            if (!known) absent.push_back(code);
        }
    }
    sortUnique(absent);
    if (!absent.empty()) {
        std::string note = "preview: " + std::to_string(absent.size()) +
                           (absent.size() == 1 ? " character" : " characters") + " not in the font:";
        for (uint32_t c : absent) note += " " + codePointName(c);
        notes.push_back(note);
    }
    PageImage picture;
    std::string png;
    const uint32_t backdrop =
        chooseBackdrop(options.previewBackdrop, style.opaque, style.background, options.colour);
    if (!drawPreview(font, lines, backdrop, paint, picture, why) ||
        !encodePng(picture, options.workers, png, why)) {
        error = saysOutOfMemory(why) ? why : options.previewFile + ": " + why;
        return false;
    }
    return staged->set().write(name, png, error);
}

// The preview picture's own staged set, in its folder, locked for its name
// there (beside any export's name of the same spelling); null without a
// preview.
std::unique_ptr<OutputFiles> openPreview(const ExportOptions& options, std::string& error) {
    if (options.previewText.empty()) return nullptr;
    std::string folder, name;
    splitPreviewPath(options.previewFile, folder, name);
    auto preview = std::make_unique<OutputFiles>();
    if (!preview->open(folder, "preview " + name, name, options.sync, error)) return nullptr;
    return preview;
}

// Puts the preview (when there is one) and then the export's files in
// place, interruptions held off meanwhile; when the export's files cannot
// go, the earlier preview comes back. files gets them in that order, the
// descriptor last.
bool commitOutputs(OutputFiles* preview, OutputFiles& out, const std::vector<std::string>& stale,
                   ExportResult& result) {
    const CommitHold hold;
    if (preview != nullptr && !preview->set().place({}, result.error)) return false;
    if (!out.set().place(stale, result.error)) {
        if (preview != nullptr) preview->set().putBack();
        return false;
    }
    out.set().complete();
    std::vector<std::string> files;
    if (preview != nullptr) {
        preview->set().complete();
        for (const std::string& f : preview->set().finals()) files.push_back(preview->path(f));
    }
    for (const std::string& f : out.set().finals()) files.push_back(out.path(f));
    result.files = files;
    return true;
}

// Where the files go: DIR and NAME of --output DIR/NAME.
struct OutputPlace {
    std::string folder, name;
};

// The fonts opened at the export size and the characters asked for.
struct LoadedSet {
    std::vector<FontBytes> fonts;
    GlyphSizing sizing;
    FaceMetrics metrics;
    OpenFonts opened;  // the calling thread renders with these
    std::vector<uint32_t> codes;  // sorted, each once
    FaceStyle style;              // of the first font's chosen face
    GlyphLooks looks;             // what sizing.looks points to
    bool usage = false;           // a failed load was a face choice the font has not
    std::vector<std::string> notes;  // axis values clamped
};

// The rendered glyphs and their rectangles (padding included) on pages.
struct RenderedSet {
    std::vector<GlyphBitmap> glyphs;
    std::vector<PackBox> boxes;
    PageLayout layout;
};

// The pages' colours: the palette of plain glyphs; where pages are clear,
// the colour of the layer nearest the glyph, so that filtering next to an
// outline pulls in no other colour.
PageStyle pageStyleOf(const ExportOptions& options) {
    const uint32_t colour = options.looks.outline > 0 ? options.looks.outlineColour >> 8
                            : options.looks.gradient ? options.looks.gradientTop >> 8
                                                     : options.colour;
    // Distance fields are their bytes, whatever the colours: sdf in alpha
    // over white, so that engines that premultiply on upload (Pixi) still
    // see the field in every channel; between multi-channel glyphs 0, far
    // outside in every channel.
    if (options.field != DistanceField::None) {
        return PageStyle{options.field == DistanceField::Sdf ? 0xFFFFFFu : 0u, false, 0, true};
    }
    return PageStyle{colour, options.opaque, options.background};
}

// The pages' colours as the page files get them.
PageStyle pageStyle(const ExportOptions& options, const FormatRow&) { return pageStyleOf(options); }

// A source format (--format c): its files instead of pages and a
// descriptor (and the preview, drawn from the pages as they would be).
void writeSourceFiles(const ExportOptions& options, const FormatRow& row, const OutputPlace& place,
                      const BmFont& font, const FaceMetrics& metrics, const RenderedSet& set,
                      ExportResult& result) {
    result.pages = result.pageWidth = result.pageHeight = result.lastWidth = result.lastHeight = 0;
    if (anyRgbaGlyph(set.glyphs) && row.format != ExportFormat::C) {
        result.error = options.output + row.extension + ": it holds coverage only, not colour glyphs";
        return;
    }
    std::vector<SourceFile> files;
    if (!row.source(SourceInput{font, set.glyphs, metrics, options, place.name}, files, result.error)) {
        result.error = options.output + row.extension + ": " + result.error;
        return;
    }
    OutputFiles out;
    if (!out.open(place.folder, place.name, files.front().name, options.sync, result.error)) return;
    std::unique_ptr<OutputFiles> preview = openPreview(options, result.error);
    if (!options.previewText.empty() && preview == nullptr) return;
    const PageStyle style = pageStyleOf(options);
    std::vector<std::string> outputs;
    for (const SourceFile& f : files) outputs.push_back(place.folder + "/" + f.name);
    if (!stagePreview(options, font, set.layout, set.glyphs, style, outputs, preview.get(), result.error, result.notes)) return;
    for (const SourceFile& f : files) {
        if (!out.set().write(f.name, f.bytes, result.error)) return;
        result.bytesWritten += static_cast<int64_t>(f.bytes.size());
    }
    result.ok = commitOutputs(preview.get(), out, {}, result);
}

// The rendering mode the options ask for; false with error for a range
// out of bounds, both monochrome and a field, or colours with a field.
bool setGlyphMode(const ExportOptions& options, GlyphSizing& sizing, std::string& error) {
    if (options.field == DistanceField::None) {
        if (options.mono || formatNeedsMono(options)) sizing.mode = GlyphMode::Mono;
        return true;
    }
    if (options.mono) {
        error = "monochrome and distance field glyphs: choose one";
        return false;
    }
    if (options.looks.effects()) {
        error = "distance field glyphs take no outline, shadow or gradient";
        return false;
    }
    if (options.opaque) {
        error = "a distance field has no background: its pages hold distances, not colours";
        return false;
    }
    if (options.distanceRange < 1 || options.distanceRange > kMaxDistanceRange) {
        error = "a distance range of " + std::to_string(options.distanceRange) + " pixels: give 1 to " +
                std::to_string(kMaxDistanceRange);
        return false;
    }
    if (!(options.cornerAngle > 0 && options.cornerAngle <= 3.1416)) {
        error = "a corner angle of " + std::to_string(options.cornerAngle) + " radians: give more than 0, up to pi";
        return false;
    }
    sizing.mode = options.field == DistanceField::Sdf    ? GlyphMode::Sdf
                  : options.field == DistanceField::Msdf ? GlyphMode::Msdf
                                                         : GlyphMode::Mtsdf;
    sizing.field.range = options.distanceRange;
    sizing.field.cornerAngle = options.cornerAngle;
    return true;
}

const char* fieldTypeName(DistanceField field) {
    switch (field) {
        case DistanceField::Sdf: return "sdf";
        case DistanceField::Msdf: return "msdf";
        case DistanceField::Mtsdf: return "mtsdf";
        case DistanceField::None: break;
    }
    return "";
}

// What the descriptor says about the rendering mode: monochrome glyphs are
// not smoothed; a distance field is declared with its type and range, and
// its channels say where the field is (sdf: alpha, colours one; msdf: the
// colours, alpha one; mtsdf: all four).
void setModeFields(const ExportOptions& options, BmFont& font) {
    if (options.mono && options.field == DistanceField::None) font.info.smooth = 0;
    if (options.field == DistanceField::None) return;
    font.distanceField.fieldType = fieldTypeName(options.field);
    font.distanceField.distanceRange = options.distanceRange;
    const bool colours = options.field != DistanceField::Sdf;
    font.common.redChnl = font.common.greenChnl = font.common.blueChnl = colours ? 0 : 4;
    font.common.alphaChnl = options.field == DistanceField::Msdf ? 4 : 0;
}

// What the descriptor says about looks and colours: the outline's width,
// and per channel what it holds as far as the codes (0 glyph, 1 outline,
// 2 both, 3 zero, 4 one) can say: with an outline every channel holds
// glyph and outline; colour glyphs put the glyph in red, green and blue.
void setLookFields(const ExportOptions& options, bool colourGlyphs, BmFont& font) {
    BmCommon& c = font.common;
    font.info.outline = options.looks.outline;
    const int32_t rgb = options.looks.outline > 0 ? 2 : options.looks.effects() || colourGlyphs ? 0 : c.redChnl;
    if (!options.opaque && options.looks.outline > 0) c.alphaChnl = 2;
    if (options.field == DistanceField::None) c.redChnl = c.greenChnl = c.blueChnl = rgb;
}

}  // namespace

namespace {

// 20992 as "20,992".
std::string withThousands(size_t n) {
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace

std::string missingLine(const std::vector<uint32_t>& missing, bool whole) {
    constexpr size_t kShortLine = 300;
    std::vector<uint32_t> codes = missing;
    sortUnique(codes);
    std::string line = "missing " + withThousands(codes.size()) + (codes.size() == 1 ? " character:" : " characters:");
    const size_t head = line.size();
    size_t ranges = 0, shown = 0;
    for (size_t i = 0; i < codes.size(); ++ranges) {
        size_t j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
        const std::string range = codePointName(codes[i]) + (j > i ? "-" + codePointName(codes[j]) : "");
        if (whole || line.size() + 1 + range.size() <= kShortLine) {
            line += " " + range;
            ++shown;
        }
        i = j + 1;
    }
    if (shown < ranges) {
        line += (shown == 0 && line.size() == head ? " " : ", ") + std::string("and ") +
                withThousands(ranges - shown) + " more ranges (--verbose lists them all)";
    }
    return line;
}

std::string exportSizeProblem(const ExportOptions& options) {
    if (!options.usePoints) {
        if (options.pixels >= 1 && options.pixels <= kMaxEmPixels) return "";
        return "the em of " + std::to_string(options.pixels) + " pixels: give 1 to " + std::to_string(kMaxEmPixels);
    }
    if (options.dpi < 1 || options.dpi > kMaxDpi)
        return "resolution " + std::to_string(options.dpi) + " dpi: give 1 to " + std::to_string(kMaxDpi);
    // FreeType takes the size in 1/64 points, rounded as the glyph stage
    // rounds it; an em below one pixel has no glyphs to speak of.
    const bool belowOne = !(std::nearbyint(options.points * 64) >= 1) || !(options.points * options.dpi / 72.0 >= 1);
    if (belowOne || options.points * options.dpi / 72.0 > kMaxEmPixels) {
        char points[32];
        std::snprintf(points, sizeof points, "%g", options.points);
        return std::string("the em of ") + points + " pt at " + std::to_string(options.dpi) + " dpi is " +
               (belowOne ? "below one pixel" : "past " + std::to_string(kMaxEmPixels) + " pixels");
    }
    return "";
}

namespace {

bool resolveOutput(const ExportOptions& options, const FormatRow& row, OutputPlace& place, std::string& error) {
    const size_t slash = options.output.rfind('/');
    place.folder = slash == std::string::npos ? "." : options.output.substr(0, slash == 0 ? 1 : slash);
    place.name = slash == std::string::npos ? options.output : options.output.substr(slash + 1);
    if (place.name.empty()) {
        error = options.output + ": the output needs a file name after the folder";
        return false;
    }
    const size_t extra = longestOutputExtra(row.extension, row.kind == OutputKind::PagesAndDescriptor,
                                            characterBound(options.chars.size(), options.charsFile));
    const std::string why = outputNameProblem(place.name, extra);
    if (!why.empty()) {
        error = options.output + ": " + why;
        return false;
    }
    if (!options.dryRun && !isFolder(place.folder)) {
        error = place.folder + ": no such folder";
        return false;
    }
    return checkPreview(options, error);
}

// Adds the characters of the UTF-8 text file at path to codes (sorted,
// each once, and kept so). The text is decoded a piece at a time, so that
// a file of many repeats takes little more memory than its bytes.
bool readCharsFile(const std::string& path, std::vector<uint32_t>& codes, std::string& error) {
    std::string text;
    FileFailure failure;
    if (!readWholeFile(path, text, &failure)) {
        error = whyUnreadable(path, failure);
        return false;
    }
    // A byte order mark at the start and control characters (tabs, line
    // ends, DEL) are how the text is kept, not characters to export.
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    constexpr size_t kPiece = size_t{1} << 20;
    std::vector<uint32_t> piece;
    for (size_t at = start; at < text.size();) {
        // Pieces end before a byte that starts a character, so none is cut.
        size_t end = std::min(text.size(), at + kPiece);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        piece.clear();
        std::string why;
        if (!decodeUtf8Chars(text.substr(at, end - at), piece, why, at)) {
            error = path + ": " + why;
            return false;
        }
        piece.erase(std::remove_if(piece.begin(), piece.end(), [](uint32_t c) { return c < 0x20 || c == 0x7F; }),
                    piece.end());
        sortUnique(piece);
        const size_t before = codes.size();
        codes.insert(codes.end(), piece.begin(), piece.end());
        std::inplace_merge(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(before), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        at = end;
    }
    return true;
}

// Every font's face choice resolved into set: the face and coordinates to
// open it with, the first one's style and the notes.
bool chooseAll(const ExportOptions& options, LoadedSet& set, std::string& error) {
    std::vector<ChosenFace> chosen;
    const ChoiceFault fault = chooseFaces(options.fonts, options.faceChoices, chosen, error);
    if (fault != ChoiceFault::None) {
        set.usage = fault == ChoiceFault::Usage;
        return false;
    }
    for (size_t f = 0; f < set.fonts.size(); ++f) {
        set.fonts[f].faceIndex = chosen[f].faceIndex;
        set.fonts[f].coords = chosen[f].coords;
        set.notes.insert(set.notes.end(), chosen[f].notes.begin(), chosen[f].notes.end());
    }
    set.style = chosen[0].style;
    return true;
}

// The first font's style from the opened fonts, when none of them is
// variable (false otherwise).
bool plainStyles(LoadedSet& set) {
    for (size_t f = 0; f < set.fonts.size(); ++f) {
        FaceStyle style;
        if (!plainFaceStyle(set.opened.face(f), style)) return false;
        if (f == 0) set.style = style;
    }
    return true;
}

bool loadCharacters(const ExportOptions& options, const FormatRow& row, LoadedSet& set, std::string& error) {
    for (const std::string& path : options.fonts) {
        FileFailure why;
        if (!fileReadable(path, &why)) {
            error = whyUnreadable(path, why);
            return false;
        }
        FontBytes font;
        font.name = path;
        font.openByPath = true;
        set.fonts.push_back(font);
    }
    // Plain choices resolve without a look at the fonts: the fonts are
    // opened once, at the size, and only a variable one is chosen again.
    bool plain = true;
    for (const FaceChoice& c : options.faceChoices) plain = plain && plainChoice(c);
    if (!plain && !chooseAll(options, set, error)) return false;
    GlyphSizing& sizing = set.sizing;
    sizing.usePoints = options.usePoints;
    sizing.pixels = options.pixels;
    sizing.points64 = static_cast<int32_t>(std::nearbyint(options.points * 64));
    sizing.dpi = options.dpi;
    sizing.classicHinting = row.classicHinting;
    if (!setGlyphMode(options, sizing, error)) return false;
    set.looks = options.looks;
    set.looks.fill = options.colour << 8 | 0xFF;
    set.looks.opaque = options.opaque;
    set.looks.background = options.background;
    set.looks.mono = options.mono;
    sizing.looks = &set.looks;
    if (options.field != DistanceField::None && options.format == ExportFormat::Binary) {
        error = "the binary form has no block to declare a distance field: use txt, xml or json";
        return false;
    }
    if (!checkFonts(set.fonts, sizing, set.metrics, error, &set.opened)) return false;
    if (plain && !plainStyles(set)) {  // a variable font: its axes decide
        set.opened.close();
        if (!chooseAll(options, set, error) || !checkFonts(set.fonts, sizing, set.metrics, error, &set.opened)) {
            return false;
        }
    }
    set.looks.base = set.metrics.base;
    set.looks.lineBottom = set.metrics.base + set.metrics.descent;
    sizing.colourFonts = set.metrics.colour;

    set.codes = options.chars;
    sortUnique(set.codes);
    if (!options.charsFile.empty() && !readCharsFile(options.charsFile, set.codes, error)) return false;
    if (set.codes.empty()) {
        error = "no characters to export";
        return false;
    }
    return true;
}

// The glyph bitmaps, and their rectangles on pages.
bool renderAndPack(const ExportOptions& options, LoadedSet& set, const ExportProgress* progress, RenderedSet& out,
                   ExportResult& result) {
    std::string& error = result.error;
    const int32_t* pad = options.padding;
    GlyphProgress gp{progress};
    const Progress glyphReport{glyphProgress, &gp};
    if (!renderGlyphs(set.fonts, set.sizing, set.codes, options.workers, &glyphReport, out.glyphs, result.missing,
                      error, &set.opened, &result.warnings)) {
        return false;
    }
    out.boxes.reserve(out.glyphs.size());
    for (const GlyphBitmap& g : out.glyphs) {
        out.boxes.push_back(PackBox{g.width + pad[1] + pad[3], g.rows + pad[0] + pad[2]});
        result.glyphArea += static_cast<int64_t>(out.boxes.back().width) * out.boxes.back().height;
    }
    PageRule rule;
    rule.width = options.pageWidth;
    rule.height = options.pageHeight;
    rule.shape = options.pageShape;
    rule.maxWidth = options.maxPageWidth;
    rule.maxHeight = options.maxPageHeight;
    rule.gapX = options.spacing[0];
    rule.gapY = options.spacing[1];
    size_t tooLarge = 0;
    if (!layoutPages(out.boxes, rule, out.layout, tooLarge)) {
        const PackBox& b = out.boxes[tooLarge];
        int32_t side = 0, high = 0;
        largestPage(rule, side, high);
        error = codePointName(out.glyphs[tooLarge].code) + ": its rectangle of " + std::to_string(b.width) + "x" +
                std::to_string(b.height) + " is larger than the " + std::to_string(side) + "x" +
                std::to_string(high) + " page";
        return false;
    }
    result.pages = out.layout.pages;
    result.pageWidth = out.layout.pageWidth;
    result.pageHeight = out.layout.pageHeight;
    pageSize(out.layout, out.layout.pages - 1, result.lastWidth, result.lastHeight);
    return true;
}

// Whether the kerning pairs can wait until the pages are being made:
// nothing on the pages depends on them, only the descriptor and the
// preview (drawn before the pages) and source files do.
bool kerningBesidePages(const ExportOptions& options, const FormatRow& row) {
    return row.kind != OutputKind::Source && options.previewText.empty() && !options.dryRun;
}

// Threads for the run: as asked, or with none asked one for a set too
// small to pay for a second: waking a thread and opening the fonts there
// costs about as much as rendering a hundred glyphs of 32 pixels.
// A distance field glyph costs about a hundred coverage glyphs (glyphCost).
int32_t runWorkers(const ExportOptions& options, size_t glyphs, int32_t emPixels) {
    if (options.workers > 0) return options.workers;
    constexpr int64_t kOneThreadArea = int64_t{1} << 18;  // glyphs x em x em
    const int64_t cost = options.field != DistanceField::None ? 100 : 1;
    return static_cast<int64_t>(glyphs) * emPixels * emPixels * cost < kOneThreadArea ? 1 : 0;
}

// The descriptor's model, kerning included when asked for (unless it is
// left to be done beside the pages).
BmFont buildModel(const ExportOptions& options, const FormatRow& row, const OutputPlace& place,
                  const LoadedSet& set, const RenderedSet& rendered, ExportResult& result) {
    const int32_t* pad = options.padding;
    const FaceMetrics& metrics = set.metrics;
    const PageLayout& layout = rendered.layout;
    BmFont font;
    font.info.face = faceNameWithStyle(metrics.family, set.style.name);
    font.info.bold = set.style.bold ? 1 : 0;
    font.info.italic = set.style.italic ? 1 : 0;
    font.info.size = metrics.pixelSize;
    for (int k = 0; k < 4; ++k) font.info.padding[k] = pad[k];
    font.info.spacing[0] = options.spacing[0];
    font.info.spacing[1] = options.spacing[1];
    font.common.lineHeight = metrics.lineHeight;
    font.common.base = metrics.base;
    font.common.scaleW = layout.pageWidth;
    font.common.scaleH = layout.pageHeight;
    font.common.pages = layout.pages;
    if (options.opaque) {  // the glyph is in the colours, alpha is always one
        font.common.alphaChnl = 4;
        font.common.redChnl = font.common.greenChnl = font.common.blueChnl = 0;
    }
    font.pageFiles = pageNames(place.name, layout.pages, row.samePageNameLength);
    for (size_t i = 0; i < rendered.glyphs.size(); ++i) {
        const GlyphBitmap& g = rendered.glyphs[i];
        BmChar c;
        c.id = g.code;
        c.x = layout.spots[i].x;
        c.y = layout.spots[i].y;
        c.page = layout.spots[i].page;
        c.width = rendered.boxes[i].width;
        c.height = rendered.boxes[i].height;
        c.xoffset = g.left - pad[3];
        c.yoffset = metrics.base - g.top - pad[0];
        c.xadvance = static_cast<int32_t>((g.advance + 32) >> 6);
        font.chars.push_back(c);
    }
    setModeFields(options, font);
    setLookFields(options, metrics.colour, font);
    if (options.kerning && !kerningBesidePages(options, row)) {
        font.kernings = kerningOfExport(set.fonts, metrics.emScales, rendered.glyphs, options.workers, result.warnings);
    }
    return font;
}

// Page images and the descriptor, all under temporary names until the
// last one is complete.
void writePagesAndDescriptor(const ExportOptions& options, const FormatRow& row, const OutputPlace& place,
                             BmFont& font, LoadedSet& set, RenderedSet& rendered,
                             const ExportProgress* progress, ExportResult& result) {
    std::string& error = result.error;
    const PageLayout& layout = rendered.layout;
    const int32_t* pad = options.padding;
    const int64_t glyphCount = static_cast<int64_t>(set.codes.size());
    // The name stays locked from the first file written to the last one
    // in place; a second export of it waits here.
    OutputFiles out;
    const std::string firstFile = font.pageFiles.empty() ? place.name + row.extension : font.pageFiles.front();
    if (!out.open(place.folder, place.name, firstFile, options.sync, error)) return;
    std::unique_ptr<OutputFiles> preview = openPreview(options, error);
    if (!options.previewText.empty() && preview == nullptr) return;
    StagedSet& staged = out.set();
    const PageStyle style = pageStyle(options, row);
    const std::string descriptorName = place.name + row.extension;
    std::vector<std::string> outputs{place.folder + "/" + descriptorName};
    for (const std::string& page : font.pageFiles) outputs.push_back(place.folder + "/" + page);
    if (!stagePreview(options, font, layout, rendered.glyphs, style, outputs, preview.get(), error, result.notes)) return;
    tellProgress(progress, glyphCount, glyphCount, 0, layout.pages);
    // Each page file is written while the next page is made; a failed
    // write leaves its message in error.
    const PageSink writePage = [&](int32_t page, PngFile& png, std::string&) {
        std::vector<FilePiece> pieces;
        for (const std::string& p : png.pieces) pieces.push_back(FilePiece{p.data(), p.size()});
        const bool written = staged.write(font.pageFiles[static_cast<size_t>(page)], pieces.data(), pieces.size(), error);
        result.pageBytes += static_cast<int64_t>(png.size());
        png = PngFile();
        return written;
    };
    struct PagesProgress {
        const ExportProgress* progress;
        int64_t glyphs;
    } pagesProgress{progress, glyphCount};
    const Progress pagesDone{[](void* context, int64_t done, int64_t total) {
                                 const auto* pp = static_cast<const PagesProgress*>(context);
                                 tellProgress(pp->progress, pp->glyphs, pp->glyphs, static_cast<int32_t>(done),
                                        static_cast<int32_t>(total));
                             },
                             &pagesProgress};
    // The fonts are closed, the kerning found and the descriptor made while
    // the pages are; it is written after them, so that it moves into place
    // last.
    std::string descriptor, descriptorError;
    bool descriptorOk = false;
    int64_t descriptorBytes = 0;
    std::vector<std::string> kerningWarnings;
    AsideTask descriptorTask(
        [&] {
            set.opened.close();
            if (options.kerning && kerningBesidePages(options, row)) {
                font.kernings = kerningOfExport(set.fonts, set.metrics.emScales, rendered.glyphs, options.workers,
                                                kerningWarnings);
            }
            descriptorOk = row.descriptor(font, descriptor, descriptorError);
            descriptorBytes = static_cast<int64_t>(descriptor.size());
        },
        options.workers == 1);
    std::string why;
    const bool pagesOk = makePagePngs(layout, rendered.glyphs, pad, style, options.workers, writePage, &pagesDone, why,
                                      options.smallPng ? PngEffort::Small : PngEffort::Fast);
    descriptorTask.wait();
    result.warnings.insert(result.warnings.end(), kerningWarnings.begin(), kerningWarnings.end());
    if (!pagesOk) {
        // Running out of memory is said as such, whichever file it met.
        if (error.empty()) error = saysOutOfMemory(why) ? why : options.output + ": " + why;
        return;
    }
    if (!descriptorOk) {
        error = descriptorError;
        return;
    }
    // The coverage is in the pages now: it is freed while the descriptor is
    // written.
    AsideTask freeGlyphs([&] { rendered.glyphs = std::vector<GlyphBitmap>(); }, options.workers == 1);
    const bool written = staged.write(descriptorName, descriptor, error);
    freeGlyphs.wait();
    if (!written) return;
    descriptor = std::string();
    result.bytesWritten = result.pageBytes + descriptorBytes;
    result.ok = commitOutputs(preview.get(), out, out.stalePages(descriptorName, place.name), result);
}

}  // namespace

ExportResult runExport(const ExportOptions& options, const ExportProgress* progress) {
    ExportResult result;
    result.error = exportSizeProblem(options);
    if (!result.error.empty()) return result;
    const FormatRow& row = formatRow(options.format);
    OutputPlace place;
    if (!resolveOutput(options, row, place, result.error)) return result;
    LoadedSet set;
    const bool loaded = loadCharacters(options, row, set, result.error);
    result.usage = set.usage;
    result.warnings.insert(result.warnings.end(), set.notes.begin(), set.notes.end());
    if (!loaded) return result;
    if (!set.codes.empty() && set.codes.back() > row.lastCode) {
        result.error = codePointName(set.codes.back()) + ": --format " + row.name + " takes codes 0 to " +
                       std::to_string(row.lastCode);
        return result;
    }
    ExportOptions run = options;
    run.workers = runWorkers(options, set.codes.size(), set.metrics.pixelSize);
    RenderedSet rendered;
    if (!renderAndPack(run, set, progress, rendered, result)) return result;
    if (rendered.glyphs.empty()) {
        result.error = "no characters to export: no font has any of the " + withThousands(set.codes.size()) +
                       (set.codes.size() == 1 ? " character" : " characters");
        return result;
    }
    BmFont font = buildModel(run, row, place, set, rendered, result);
    if (run.dryRun) {
        measureExport(run, row, place.name, font, set.metrics, rendered.layout, rendered.glyphs, pageStyle(run, row),
                      result);
        return result;
    }
    if (row.kind == OutputKind::Source) {
        writeSourceFiles(run, row, place, font, set.metrics, rendered, result);
    } else {
        writePagesAndDescriptor(run, row, place, font, set, rendered, progress, result);
    }
    return result;
}
