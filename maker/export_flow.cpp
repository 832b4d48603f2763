// bitmapfont-maker's "Export...": the options dialog, then the write flow
// with the exporter's library on a thread of its own.
#include "maker/export_flow.h"

#include <string>

#include "export/export_run.h"
#include "gadgets/event_pass.h"
#include "maker/background_export.h"
#include "maker/export_choices.h"
#include "maker/export_options_dialog.h"
#include "maker/window_record.h"
#include "maker/window_settings.h"
#include "maker/write_flow.h"
#include "platform/files.h"

namespace {

// The options the window's fields give: its range as a render clamps it
// and its points at its resolution.
ExportChoices windowChoices(const MakerWindow& w) {
    RenderSettings s;
    readSettingsFields(w, s);
    clampSettings(s);
    return windowExportChoices(s.firstChar, s.lastChar, s.pointSize, s.dpi);
}

// Runs the export on its own thread while line shows its progress; the
// close button pressed meanwhile ends the program once it is done.
ExportResult exportInBackground(MakerWindow& w, const ExportOptions& options, ProgressLine& line) {
    BackgroundExport run;
    run.start(options);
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

std::string withSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The export of the window's font as folder/base + the format's extension
// (and base_0.png, ...); an export of that name is there already when
// either file is.
bool prepareExport(const MakerWindow& w, const ExportChoices& choices, const WriteTarget& target,
                   ExportOptions& options, bool& replaces, std::string& cause) {
    if (w.face == nullptr) {  // the last open failed: no font file to read
        cause = "no font file is open";
        return false;
    }
    if (target.base.empty()) {
        cause = "no name";
        return false;
    }
    const std::string output = withSlash(target.folder) + target.base;
    if (!exportOptionsOf(choices, w.openResult.path, output, options, cause)) return false;
    replaces = fileReadable(output + exportExtension(choices.format)) || fileReadable(output + "_0.png");
    return true;
}

}  // namespace

void exportFlow(MakerWindow& w) {
    if (w.font->sheet == nullptr) return;  // nothing rendered; the button is greyed then
    ExportChoices choices = w.exportChoicesKept ? w.exportChoices : windowChoices(w);
    if (!exportOptionsDialog(w, choices)) return;
    w.exportChoices = choices;
    w.exportChoicesKept = true;

    ExportOptions options;
    WriteKind exporting;
    exporting.dialogTitle = "Export Font";
    exporting.extension = exportExtension(choices.format);
    exporting.offered = w.openResult.baseName + "-" + choices.size + exporting.extension;
    exporting.last = &w.exportResult;
    exporting.keepsCancelled = false;  // the folder last used stays
    exporting.replaceTitle = "Export Font";
    exporting.progressLabel = "Exporting";
    exporting.progressPercent = false;
    exporting.doneNote = "...exported";
    exporting.failureLead = "Font not exported:";
    exporting.prepare = [&](const WriteTarget& target, bool& replaces, std::string& cause) {
        return prepareExport(w, choices, target, options, replaces, cause);
    };
    exporting.write = [&](const WriteTarget& target, ProgressLine& line, std::string& cause) {
        const ExportResult result = exportInBackground(w, options, line);
        if (!result.ok) cause = withoutFolder(result.error, withSlash(target.folder));
        return result.ok;
    };
    runWriteFlow(w, exporting);
}
