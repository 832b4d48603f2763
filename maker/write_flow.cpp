// The write flow Save and Export share (see write_flow.h).
#include "maker/write_flow.h"

#include "gadgets/text_field.h"
#include "maker/maker_settings.h"
#include "maker/save_helpers.h"
#include "maker/window_record.h"

// Takes one write from dialog to outcome, with kind supplying the words and the two steps. A
// failed prepare skips write and meets a failed write in the same error box; a cancelled dialog or
// a declined replacement returns before the info line or settings change.
void runWriteFlow(MakerWindow& w, const WriteKind& kind) {
    const FileDialogResult chosen = fileDialog(100, 230, kind.dialogTitle, kind.last->directory, kind.offered, false);
    if (chosen.path.empty()) {
        if (kind.keepsCancelled) *kind.last = chosen;
        return;
    }
    *kind.last = chosen;

    WriteTarget target;
    target.folder = chosen.directory;
    target.name = chosen.fileName;
    if (!endsInExtension(target.name, kind.extension)) target.name += kind.extension;  // what the user meant
    // Cut by length: with ".fnt", "small.fnt" keeps 9 - 4 = 5 characters, "small".
    target.base = target.name.substr(0, target.name.size() - kind.extension.size());

    std::string cause;
    bool replaces = false;
    bool written = kind.prepare(target, replaces, cause);
    if (written) {
        if (replaces && !replaceConfirmed(target.base, kind.replaceTitle)) return;
        ProgressLine line;
        startProgressLine(line, w, kind.progressLabel, kind.progressPercent);
        written = kind.write(target, line, cause);
        // Ended after success and failure alike, before the error box or the done note appears.
        endProgressLine(line);
    }
    if (!written) {
        showFailure(kind.failureLead, target.name, cause);
        return;
    }
    w.infoLine += kind.doneNote;
    textFieldSetText(w.infoField, w.infoLine);
    saveMakerSettings(w);
}
