// bitmapfont-maker's "Export...": the open font at the window's settings
// written through the exporter's library as a BMFont text descriptor with
// PNG pages, with the same questions, causes and progress as a save.
#include <string>

#include "export/export_run.h"
#include "gadgets/file_dialog.h"
#include "gadgets/text_field.h"
#include "maker/maker_window.h"
#include "maker/number_reading.h"
#include "maker/progress_line.h"
#include "maker/save_helpers.h"
#include "platform/files.h"

namespace {

enum class FontExport { Exported, Kept, Failed };

// The export's settings as the window shows them: the open font file, the
// height in points at the resolution, the range as a render clamps it, the
// pen's RGB on transparent pages of automatic size, with kerning.
ExportOptions windowExportOptions(const MakerWindow& w, const std::string& output) {
    RenderSettings s;
    readSettingsFields(w, s);
    clampSettings(s);
    ExportOptions o;
    o.fonts = {w.openResult.path};
    o.usePoints = true;
    o.points = s.pointSize;
    o.dpi = s.dpi;
    for (int32_t c = s.firstChar; c <= s.lastChar; ++c) o.chars.push_back(static_cast<uint32_t>(c));
    o.format = ExportFormat::Text;
    o.colour = s.penColour & 0xFFFFFFu;
    o.opaque = false;
    o.kerning = true;
    o.output = output;
    return o;
}

// The exporter's report as the info line's progress: glyphs rendered, then
// pages written once their count is known.
void exportProgress(void* context, int64_t glyphsDone, int64_t glyphsTotal, int32_t pagesDone,
                    int32_t pagesTotal) {
    ProgressLine& line = *static_cast<ProgressLine*>(context);
    if (pagesTotal > 0) {
        line.label = "Writing pages";
        reportProgress(&line.progress, pagesDone, pagesTotal);
    } else {
        reportProgress(&line.progress, glyphsDone, glyphsTotal);
    }
}

// The exporter names the files it could not write by their whole path; in
// the box the folder the user just chose goes without saying.
std::string withoutFolder(std::string error, const std::string& folderSlash) {
    for (size_t at = error.find(folderSlash); at != std::string::npos; at = error.find(folderSlash, at))
        error.erase(at, folderSlash.size());
    return error;
}

// Exports the window's font as folder/base.fnt with base_0.png, ... After
// an export of that name is there, a Yes/No box asks first; No answers Kept
// with nothing written. Failed sets cause; the exporter leaves nothing new.
FontExport exportFont(MakerWindow& w, const std::string& folder, const std::string& base,
                      std::string& cause) {
    if (w.face == nullptr) {  // the last open failed: no font file to read
        cause = "no font file is open";
        return FontExport::Failed;
    }
    if (base.empty()) {
        cause = "no name";
        return FontExport::Failed;
    }
    const std::string folderSlash = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string output = folderSlash + base;
    if (fileReadable(output + ".fnt") || fileReadable(output + "_0.png")) {
        if (!replaceConfirmed(base, "Export BMFont")) return FontExport::Kept;
    }

    const ExportOptions options = windowExportOptions(w, output);
    ProgressLine line;
    startProgressLine(line, w, "Exporting", false);
    const ExportProgress progress{exportProgress, &line};
    const ExportResult result = runExport(options, &progress);
    endProgressLine(line);
    if (result.ok) return FontExport::Exported;
    cause = withoutFolder(result.error, folderSlash);
    return FontExport::Failed;
}

// The dialog's confirm button carries its title, so the title is one word
// that fits the button.
FileDialogResult exportDialog(const MakerWindow& w) {
    return fileDialog(100, 230, "Export", w.exportResult.directory, w.openResult.baseName + ".fnt",
                      false);
}

}  // namespace

void exportFlow(MakerWindow& w) {
    if (w.font->sheet == nullptr) return;  // nothing rendered; the button is greyed then
    w.exportResult = exportDialog(w);
    if (w.exportResult.path.empty()) return;  // cancelled

    std::string name = w.exportResult.fileName;
    if (!endsInExtension(name, ".fnt")) name += ".fnt";  // what the user meant
    std::string cause;
    const FontExport outcome =
        exportFont(w, w.exportResult.directory, name.substr(0, name.size() - 4), cause);
    if (outcome == FontExport::Kept) return;
    if (outcome == FontExport::Exported) {
        w.infoLine += "...exported";
        textFieldSetText(w.infoField, w.infoLine);
        return;
    }
    showFailure("Font not exported:", name, cause);
}
