// A dry run's end: the bytes the files would take and the preview picture.
#include "export/export_measure.h"

#include "export/pages.h"
#include "export/preview.h"

// Paints the preview picture first, if there is a text for it, then adds up output sizes along one
// of two paths. A source format has its files built in memory and their lengths summed; other
// formats have the descriptor built and then the page PNGs encoded into a sink that counts bytes.
// A failure returns early with its cause in result.error, and result.ok is set just at the end of
// either path.
void measureExport(const ExportOptions& options, const FormatRow& row, const std::string& name, const BmFont& font,
                   const FaceMetrics& metrics, const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs,
                   const PageStyle& style, ExportResult& result) {
    std::string& error = result.error;
    if (!options.previewText.empty()) {
        std::vector<std::vector<uint32_t>> lines;
        std::string why;
        if (!previewLines(options.previewText, lines, why)) {
            error = "the preview text: " + why;
            return;
        }
        const PagePainter paint = [&](int32_t page, PageImage& image, std::string& message) {
            if (paintPage(layout, page, glyphs, options.padding, style, options.workers, image)) return true;
            message = "not enough memory (preview page " + std::to_string(page) + ")";
            return false;
        };
        PageImage picture;
        const uint32_t backdrop =
            chooseBackdrop(options.previewBackdrop, style.opaque, style.background, options.colour);
        if (!drawPreview(font, lines, backdrop, paint, picture, why)) {
            // An out-of-memory message stands alone, since the preview text is not its cause.
            error = saysOutOfMemory(why) ? why : "the preview: " + why;
            return;
        }
        result.previewWidth = picture.width;
        result.previewHeight = picture.height;
        // Four bytes per pixel: a 200x50 picture copies 40000 bytes.
        const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
        result.previewRgba.assign(picture.rgba.get(), picture.rgba.get() + bytes);
    }
    if (row.kind == OutputKind::Source) {
        // Packing has already filled these in, but a source format writes no page files, so they
        // go back to zero.
        result.pages = result.pageWidth = result.pageHeight = result.lastWidth = result.lastHeight = 0;
        std::vector<SourceFile> files;
        if (!row.source(SourceInput{font, glyphs, metrics, options, name}, files, error)) return;
        for (const SourceFile& f : files) result.bytesWritten += static_cast<int64_t>(f.bytes.size());
        result.ok = true;
        return;
    }
    std::string descriptor;
    if (!row.descriptor(font, descriptor, error)) return;
    const PageSink count = [&](int32_t, PngFile& png, std::string&) {
        result.pageBytes += static_cast<int64_t>(png.size());
        // Once counted, the page's encoded bytes are dropped, so finished pages do not pile up in
        // memory.
        png = PngFile();
        return true;
    };
    std::string why;
    // The effort follows smallPng as in a writing run, because it affects the PNG sizes being
    // measured.
    if (!makePagePngs(layout, glyphs, options.padding, style, options.workers, count, nullptr, why,
                      options.smallPng ? PngEffort::Small : PngEffort::Fast)) {
        error = why;
        return;
    }
    result.bytesWritten = result.pageBytes + static_cast<int64_t>(descriptor.size());
    result.ok = true;
}
