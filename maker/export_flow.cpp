// bitmapfont-maker's "Export...": the export options dialog, then the file
// dialog, then the open font written through the exporter's library on a
// thread of its own, with the same questions, causes and progress as a save.
#include <string>

#include "export/export_run.h"
#include "gadgets/event_pass.h"
#include "gadgets/file_dialog.h"
#include "gadgets/text_field.h"
#include "maker/background_export.h"
#include "maker/export_choices.h"
#include "maker/export_options_dialog.h"
#include "maker/maker_settings.h"
#include "maker/maker_window.h"
#include "maker/number_reading.h"
#include "maker/progress_line.h"
#include "maker/save_helpers.h"
#include "platform/files.h"

namespace {

enum class FontExport { Exported, Kept, Failed };

// The options the window's fields give: its range as a render clamps it
// and its points at its resolution.
ExportChoices windowChoices(const MakerWindow& w) {
    RenderSettings s;
    readSettingsFields(w, s);
    clampSettings(s);
    return windowExportChoices(s.firstChar, s.lastChar, s.pointSize, s.dpi);
}

// Runs the export on its own thread while the window shows its progress;
// the close button pressed meanwhile ends the program once it is done.
ExportResult exportInBackground(MakerWindow& w, const ExportOptions& options) {
    BackgroundExport run;
    run.start(options);
    ProgressLine line;
    startProgressLine(line, w, "Exporting", false);
    // Takes the input meanwhile, so that nothing in the window reacts.
    Gui* waiting = createGui();
    bool closeAsked = false;
    while (!run.finished(10)) {
        if (waiting != nullptr) {
            eventPass(waiting, -1, 1);
            closeAsked = closeAsked || waiting->quitRequested != 0;
        }
        if (run.pagesTotal > 0) {
            line.label = "Writing pages";
            reportProgress(&line.progress, run.pagesDone, run.pagesTotal);
        } else {
            reportProgress(&line.progress, run.glyphsDone, run.glyphsTotal);
        }
    }
    ExportResult result = run.take();
    destroyGui(waiting);
    endProgressLine(line);
    if (closeAsked) w.gui->quitRequested = 1;
    return result;
}

// The exporter names the files it could not write by their whole path; in
// the box the folder the user just chose goes without saying.
std::string withoutFolder(std::string error, const std::string& folderSlash) {
    for (size_t at = error.find(folderSlash); at != std::string::npos; at = error.find(folderSlash, at))
        error.erase(at, folderSlash.size());
    return error;
}

// Exports the window's font as folder/base + the format's extension (and
// base_0.png, ...). After an export of that name is there, a Yes/No box
// asks first; No answers Kept with nothing written. Failed sets cause; the
// exporter leaves nothing new.
FontExport exportFont(MakerWindow& w, const ExportChoices& choices, const std::string& folder,
                      const std::string& base, std::string& cause) {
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
    ExportOptions options;
    if (!exportOptionsOf(choices, w.openResult.path, output, options, cause)) return FontExport::Failed;
    if (fileReadable(output + exportExtension(choices.format)) || fileReadable(output + "_0.png")) {
        if (!replaceConfirmed(base, "Export Font")) return FontExport::Kept;
    }
    const ExportResult result = exportInBackground(w, options);
    if (result.ok) return FontExport::Exported;
    cause = withoutFolder(result.error, folderSlash);
    return FontExport::Failed;
}

// The dialog's confirm button carries its title, cut to the button when
// it is wider.
FileDialogResult exportDialog(const MakerWindow& w, const std::string& offered) {
    return fileDialog(100, 230, "Export Font", w.exportResult.directory, offered, false);
}

}  // namespace

void exportFlow(MakerWindow& w) {
    if (w.font->sheet == nullptr) return;  // nothing rendered; the button is greyed then
    ExportChoices choices = w.exportChoicesKept ? w.exportChoices : windowChoices(w);
    if (!exportOptionsDialog(w, choices)) return;
    w.exportChoices = choices;
    w.exportChoicesKept = true;
    const std::string extension = exportExtension(choices.format);
    const FileDialogResult chosen = exportDialog(w, w.openResult.baseName + "-" + choices.size + extension);
    if (chosen.path.empty()) return;  // cancelled: the folder last used stays
    w.exportResult = chosen;

    std::string name = w.exportResult.fileName;
    if (!endsInExtension(name, extension)) name += extension;  // what the user meant
    std::string cause;
    const FontExport outcome =
        exportFont(w, choices, w.exportResult.directory, name.substr(0, name.size() - extension.size()), cause);
    if (outcome == FontExport::Kept) return;
    if (outcome == FontExport::Exported) {
        w.infoLine += "...exported";
        textFieldSetText(w.infoField, w.infoLine);
        saveMakerSettings(w);
        return;
    }
    showFailure("Font not exported:", name, cause);
}
