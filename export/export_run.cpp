// The stages of an export, one after another: character set, glyph bitmaps,
// rectangles on pages, page images, files.
#include "export/export_run.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "export/bmfont_model.h"
#include "export/charset.h"
#include "export/export_kerning.h"
#include "export/glyphs.h"
#include "export/packing.h"
#include "export/pages.h"
#include "export/preview.h"
#include "export/worker_pool.h"
#include "export/write_c_header.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Why a file given as input cannot be read, in words.
std::string whyUnreadable(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return path + ": no such file";
    if (fs::is_directory(st)) return path + ": is a folder, not a file";
    if (!fs::is_regular_file(st)) return path + ": not a regular file";
    return path + ": cannot be read";
}

// Files written under temporary names, removed again unless committed.
class StagedFiles {
public:
    explicit StagedFiles(std::string folder) : folder_(std::move(folder)) {
        uint64_t bits[2] = {0, 0};
        if (getrandom(bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
            bits[0] = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            bits[1] = static_cast<uint64_t>(getpid());
        }
        tag_ = std::to_string(bits[0]) + std::to_string(bits[1]);
    }
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles() {
        for (const Entry& e : entries_) removeFile(e.temp);
        for (const std::string& f : placed_) removeFile(f);
    }

    bool write(const std::string& name, const std::string& bytes, std::string& error) {
        const FilePiece piece{bytes.data(), bytes.size()};
        return writePieces(name, &piece, 1, error);
    }

    // The pieces one after another as the file's bytes.
    bool writePieces(const std::string& name, const FilePiece* pieces, size_t count, std::string& error) {
        const Entry e{folder_ + "/." + name + "." + tag_ + ".tmp", folder_ + "/" + name};
        errno = 0;
        NewFile file;
        const bool opened = openFileForWriting(e.temp, file);
        int err = errno;
        bool ok = opened && writeNewFilePieces(file, pieces, count);
        if (opened && !ok) err = errno;
        if (opened && !finishNewFile(file, false) && ok) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            if (opened) removeFile(e.temp);
            error = e.final + ": cannot write" + (err != 0 ? std::string(": ") + std::strerror(err) : "");
            return false;
        }
        entries_.push_back(e);
        return true;
    }

    // Renames every file into place, in the order written; on a failure the
    // ones already renamed are removed again.
    bool commit(std::vector<std::string>& files, std::string& error) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            errno = 0;
            if (!renameFile(entries_[i].temp, entries_[i].final)) {
                const int err = errno;
                error = entries_[i].final + ": cannot be put in place" +
                        (err != 0 ? std::string(": ") + std::strerror(err) : "");
                entries_.erase(entries_.begin(), entries_.begin() + static_cast<ptrdiff_t>(i));
                return false;
            }
            placed_.push_back(entries_[i].final);
        }
        files = placed_;
        entries_.clear();
        placed_.clear();
        return true;
    }

private:
    struct Entry {
        std::string temp, final;
    };
    std::string folder_, tag_;
    std::vector<Entry> entries_;
    std::vector<std::string> placed_;
};

// Page file names: NAME_0.png, NAME_1.png, ... The binary descriptor needs
// names of one length, so there the numbers are zero-padded from 11 pages on.
std::vector<std::string> pageNames(const std::string& name, int32_t pages, bool sameLength) {
    const size_t digits = sameLength ? std::to_string(std::max(0, pages - 1)).size() : 1;
    std::vector<std::string> names;
    for (int32_t p = 0; p < pages; ++p) {
        std::string number = std::to_string(p);
        if (number.size() < digits) number.insert(0, digits - number.size(), '0');
        names.push_back(name + "_" + number + ".png");
    }
    return names;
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
    std::string folder, name;
    splitPreviewPath(options.previewFile, folder, name);
    std::error_code ec;
    if (name.empty()) {
        error = options.previewFile + ": the preview needs a file name after the folder";
        return false;
    }
    if (!fs::is_directory(folder, ec)) {
        error = folder + ": no such folder";
        return false;
    }
    return true;
}

// Draws the preview from pages painted as the page files are (the files
// are lossless PNG of the same pixels) and writes it under a temporary name
// in its own folder. outputs: the export's own files, which the picture
// must not replace.
bool stagePreview(const ExportOptions& options, const BmFont& font, const PageLayout& layout,
                  const std::vector<GlyphBitmap>& glyphs, const PageStyle& style,
                  const std::vector<std::string>& outputs, StagedFiles& staged, std::string& error) {
    if (options.previewText.empty()) return true;
    std::string folder, name;
    splitPreviewPath(options.previewFile, folder, name);
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(options.previewFile, ec);
    for (const std::string& out : outputs) {
        std::error_code ec2;
        if (!ec && fs::weakly_canonical(out, ec2) == target && !ec2) {
            error = options.previewFile + ": the preview would replace a file of the export";
            return false;
        }
    }
    std::vector<std::vector<uint32_t>> lines;
    std::string why;
    previewLines(options.previewText, lines, why);  // checked before rendering
    const PagePainter paint = [&](int32_t page, PageImage& image, std::string& message) {
        if (paintPage(layout, page, glyphs, options.padding, style, options.workers, image)) return true;
        message = "page " + std::to_string(page) + ": not enough memory";
        return false;
    };
    PageImage picture;
    std::string png;
    if (!drawPreview(font, lines, style.opaque ? style.background : 0xFFFFFF, paint, picture, why) ||
        !encodePng(picture, options.workers, png, why)) {
        error = options.previewFile + ": " + why;
        return false;
    }
    return staged.write(name, png, error);
}

// Puts the staged files in place, one set after another (the preview
// first, the descriptor last); when a set fails, the ones before it go
// again. files gets them in that order.
bool commitInOrder(std::initializer_list<StagedFiles*> sets, ExportResult& result) {
    std::vector<std::string> placed;
    for (StagedFiles* set : sets) {
        std::vector<std::string> files;
        if (!set->commit(files, result.error)) {
            for (const std::string& f : placed) removeFile(f);
            return false;
        }
        placed.insert(placed.end(), files.begin(), files.end());
    }
    result.files = placed;
    return true;
}

std::string previewFolder(const ExportOptions& options) {
    std::string folder, name;
    splitPreviewPath(options.previewFile, folder, name);
    return folder;
}

// --format c: the C header NAME.h instead of pages and a descriptor (and
// the preview, drawn from the pages as they would be).
void exportCHeader(const ExportOptions& options, const std::string& folder, const std::string& name,
                   const BmFont& font, const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs,
                   ExportResult& result) {
    result.pages = result.pageWidth = result.pageHeight = 0;
    std::string header;
    if (!writeCHeader(font, glyphs, options.mono, name, header, result.error)) {
        result.error = options.output + ".h: " + result.error;
        return;
    }
    StagedFiles staged(folder), preview(previewFolder(options));
    const PageStyle style{options.colour, options.opaque, options.background};
    const std::string file = name + ".h";
    if (!stagePreview(options, font, layout, glyphs, style, {folder + "/" + file}, preview, result.error)) return;
    if (!staged.write(file, header, result.error)) return;
    result.ok = commitInOrder({&preview, &staged}, result);
}

// The rendering mode the options ask for; false with error for a spread
// FreeType does not take or both modes at once.
bool setGlyphMode(const ExportOptions& options, GlyphSizing& sizing, std::string& error) {
    if (options.mono && options.sdfSpread != 0) {
        error = "monochrome and distance field glyphs: choose one";
        return false;
    }
    if (options.sdfSpread != 0) {
        if (options.sdfSpread < 2 || options.sdfSpread > 32) {
            error = "a distance field spread of " + std::to_string(options.sdfSpread) + " pixels: give 2 to 32";
            return false;
        }
        sizing.mode = GlyphMode::Sdf;
        sizing.sdfSpread = options.sdfSpread;
    } else if (options.mono) {
        sizing.mode = GlyphMode::Mono;
    }
    return true;
}

// What the descriptor says about the rendering mode: monochrome glyphs are
// not smoothed; a distance field is smooth and lies where the coverage
// would (alpha on transparent pages, red, green and blue on opaque ones).
void setModeFields(const ExportOptions& options, BmFont& font) {
    if (options.mono && options.sdfSpread == 0) font.info.smooth = 0;
}

}  // namespace

std::string missingLine(const std::vector<uint32_t>& missing) {
    std::string line = "missing " + std::to_string(missing.size()) +
                       (missing.size() == 1 ? " character:" : " characters:");
    for (uint32_t c : missing) line += " " + codePointName(c);
    return line;
}

std::string exportSizeProblem(const ExportOptions& options) {
    if (!options.usePoints) {
        if (options.pixels >= 1 && options.pixels <= kMaxEmPixels) return "";
        return "the em of " + std::to_string(options.pixels) + " pixels: give 1 to " + std::to_string(kMaxEmPixels);
    }
    if (options.dpi < 1 || options.dpi > kMaxDpi)
        return "resolution " + std::to_string(options.dpi) + " dpi: give 1 to " + std::to_string(kMaxDpi);
    if (!(options.points * 64 >= 0.5) || options.points * options.dpi / 72.0 > kMaxEmPixels) {
        char points[32];
        std::snprintf(points, sizeof points, "%g", options.points);
        return std::string("the em of ") + points + " pt at " + std::to_string(options.dpi) + " dpi is " +
               (options.points * 64 >= 0.5 ? "past " + std::to_string(kMaxEmPixels) + " pixels" : "below one pixel");
    }
    return "";
}

ExportResult runExport(const ExportOptions& options, const ExportProgress* progress) {
    ExportResult result;
    std::string& error = result.error;
    error = exportSizeProblem(options);
    if (!error.empty()) return result;

    // Where the files go.
    const size_t slash = options.output.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : options.output.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? options.output : options.output.substr(slash + 1);
    if (name.empty()) {
        error = options.output + ": the output needs a file name after the folder";
        return result;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder + ": no such folder";
        return result;
    }
    if (!checkPreview(options, error)) return result;

    // Fonts.
    std::vector<FontBytes> fonts;
    for (const std::string& path : options.fonts) {
        if (!fileReadable(path)) {
            error = whyUnreadable(path);
            return result;
        }
        fonts.push_back(FontBytes{path, {}, true});
    }
    GlyphSizing sizing;
    sizing.usePoints = options.usePoints;
    sizing.pixels = options.pixels;
    sizing.points64 = static_cast<int32_t>(std::nearbyint(options.points * 64));
    sizing.dpi = options.dpi;
    if (!setGlyphMode(options, sizing, error)) return result;
    FaceMetrics metrics;
    OpenFonts opened;  // the calling thread renders with these
    if (!checkFonts(fonts, sizing, metrics, error, &opened)) return result;

    // Characters.
    std::vector<uint32_t> codes = options.chars;
    if (!options.charsFile.empty()) {
        std::string text;
        if (!readWholeFile(options.charsFile, text)) {
            error = whyUnreadable(options.charsFile);
            return result;
        }
        std::string why;
        if (!decodeUtf8Chars(text, codes, why)) {
            error = options.charsFile + ": " + why;
            return result;
        }
    }
    sortUnique(codes);

    // Glyph bitmaps, and their rectangles on pages, packed as soon as the
    // sizes are known (while the bitmaps are still being rendered).
    const int32_t* pad = options.padding;
    std::vector<PackBox> boxes;
    PageLayout layout;
    const WhileRendering pack = [&](const std::vector<GlyphBitmap>& measured) {
        boxes.reserve(measured.size());
        for (const GlyphBitmap& g : measured) {
            boxes.push_back(PackBox{g.width + pad[1] + pad[3], g.rows + pad[0] + pad[2]});
            result.glyphArea += static_cast<int64_t>(boxes.back().width) * boxes.back().height;
        }
        PageRule rule;
        rule.width = options.pageWidth;
        rule.height = options.pageHeight;
        rule.gapX = options.spacing[0];
        rule.gapY = options.spacing[1];
        size_t tooLarge = 0;
        if (layoutPages(boxes, rule, layout, tooLarge)) return true;
        const PackBox& b = boxes[tooLarge];
        const int32_t side = rule.width > 0 ? rule.width : rule.maxSide;
        const int32_t high = rule.height > 0 ? rule.height : rule.maxSide;
        error = codePointName(measured[tooLarge].code) + ": its rectangle of " + std::to_string(b.width) + "x" +
                std::to_string(b.height) + " is larger than the " + std::to_string(side) + "x" +
                std::to_string(high) + " page";
        return false;
    };
    std::vector<GlyphBitmap> glyphs;
    GlyphProgress gp{progress};
    const Progress glyphReport{glyphProgress, &gp};
    if (!renderGlyphs(fonts, sizing, codes, options.workers, &glyphReport, glyphs, result.missing, error, &opened,
                      &pack)) {
        return result;
    }
    result.pages = layout.pages;
    result.pageWidth = layout.pageWidth;
    result.pageHeight = layout.pageHeight;

    // The descriptor's model.
    BmFont font;
    font.info.face = metrics.family;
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
    font.pageFiles = pageNames(name, layout.pages, options.format == ExportFormat::Binary);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphBitmap& g = glyphs[i];
        BmChar c;
        c.id = g.code;
        c.x = layout.spots[i].x;
        c.y = layout.spots[i].y;
        c.page = layout.spots[i].page;
        c.width = boxes[i].width;
        c.height = boxes[i].height;
        c.xoffset = g.left - pad[3];
        c.yoffset = metrics.base - g.top - pad[0];
        c.xadvance = static_cast<int32_t>((g.advance + 32) >> 6);
        font.chars.push_back(c);
    }
    setModeFields(options, font);
    if (options.kerning) font.kernings = kerningOfExport(fonts, metrics.emScales, glyphs, options.workers, result.warnings);
    if (options.format == ExportFormat::C) {
        exportCHeader(options, folder, name, font, layout, glyphs, result);
        return result;
    }
    // Page images and files, all under temporary names until the last one
    // is complete.
    StagedFiles staged(folder);
    PageStyle style{options.colour, options.opaque, options.background};
    if (options.sdfSpread > 0 && options.opaque) style = PageStyle{0xFFFFFF, true, 0};  // the distance as grey
    const std::string descriptorName = name + (options.format == ExportFormat::Json ? ".json" : ".fnt");
    StagedFiles preview(previewFolder(options));
    std::vector<std::string> outputs{folder + "/" + descriptorName};
    for (const std::string& page : font.pageFiles) outputs.push_back(folder + "/" + page);
    if (!stagePreview(options, font, layout, glyphs, style, outputs, preview, error)) return result;
    tellProgress(progress, static_cast<int64_t>(codes.size()), static_cast<int64_t>(codes.size()), 0, layout.pages);
    // Each page file is written while the next page is made; a failed
    // write leaves its message in error.
    const PageSink writePage = [&](int32_t page, PngFile& png, std::string&) {
        std::vector<FilePiece> pieces;
        for (const std::string& p : png.pieces) pieces.push_back(FilePiece{p.data(), p.size()});
        const bool written = staged.writePieces(font.pageFiles[static_cast<size_t>(page)], pieces.data(), pieces.size(), error);
        png = PngFile();
        return written;
    };
    struct PagesProgress {
        const ExportProgress* progress;
        int64_t glyphs;
    } pagesProgress{progress, static_cast<int64_t>(codes.size())};
    const Progress pagesDone{[](void* context, int64_t done, int64_t total) {
                                 const auto* pp = static_cast<const PagesProgress*>(context);
                                 tellProgress(pp->progress, pp->glyphs, pp->glyphs, static_cast<int32_t>(done),
                                        static_cast<int32_t>(total));
                             },
                             &pagesProgress};
    // The fonts are closed and the descriptor written while the pages are
    // made.
    StagedFiles descriptorFile(folder);
    std::string descriptorError;
    bool descriptorOk = false;
    AsideTask descriptorTask(
        [&] {
            opened.close();
            std::string descriptor;
            switch (options.format) {
                case ExportFormat::Text: descriptor = writeBmfontText(font); break;
                case ExportFormat::Xml: descriptor = writeBmfontXml(font); break;
                case ExportFormat::Json: descriptor = writeBmfontJson(font); break;
                case ExportFormat::Binary:
                    if (!writeBmfontBinary(font, descriptor, descriptorError)) return;
                    break;
                case ExportFormat::C: break;
            }
            descriptorOk = descriptorFile.write(descriptorName, descriptor, descriptorError);
        },
        options.workers == 1);
    std::string why;
    const bool pagesOk = makePagePngs(layout, glyphs, pad, style, options.workers, writePage, &pagesDone, why);
    descriptorTask.wait();
    if (!pagesOk) {
        if (error.empty()) error = options.output + ": " + why;
        return result;
    }
    if (!descriptorOk) {
        error = descriptorError;
        return result;
    }
    glyphs = std::vector<GlyphBitmap>();  // the coverage is in the pages now
    if (!commitInOrder({&preview, &staged, &descriptorFile}, result)) return result;
    result.ok = true;
    return result;
}
