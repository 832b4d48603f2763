// bitmapfont-maker's "Save Bitmap Font": the write flow's steps for a font
// folder.
#include "maker/save_flow.h"

#include <string>

#include "fontlib/bitmap_font.h"
#include "maker/save_helpers.h"
#include "maker/window_record.h"
#include "maker/write_flow.h"
#include "platform/files.h"

namespace {

// Saving goes on in the chosen folder, where the font is the folder BASE
// (BASE/BASE.bmp, BASE/BASE.descriptor). Names the font folder cannot have
// are refused before anything is made.
bool prepareSave(const WriteTarget& target, bool& replaces, std::string& cause) {
    FileFailure why;
    if (!changeDirectory(target.folder, &why)) {
        cause = failureCause(why);
        return false;
    }
    const std::string& base = target.base;
    if (base.empty()) {
        cause = "no name";
        return false;
    }
    if (base == "." || base == ".." || base.find('/') != std::string::npos ||
        base.find('\0') != std::string::npos) {
        cause = "not a usable name";
        return false;
    }
    // The longest name inside the folder is the commit marker's while the
    // pair is written; refusing here leaves no empty folder behind.
    if (base.size() + kFontNameExtraBytes > kLongestFileName) {
        cause = failureCause(FileFailure{FileFailure::NameTooLong, ""});
        return false;
    }
    const std::string inside = base + "/" + base;
    replaces = fileReadable(inside + ".bmp") || fileReadable(inside + ".descriptor");
    return true;
}

// The font folder made when it is not there, then saveFont with the name
// as typed. A failed save leaves nothing new behind, no empty folder either.
bool saveFolder(BitmapFont& font, const WriteTarget& target, ProgressLine& line, std::string& cause) {
    FileFailure why;
    const bool madeFolder = makeDirectory(target.base, &why);
    if (!madeFolder && why.kind != FileFailure::Exists) {  // Exists: a folder (or a file) is there already
        cause = failureCause(why);
        return false;
    }
    std::string name = target.name;  // saveFont cuts the ".bmp" off its caller's string
    if (saveFont(font, name, &line.progress, &why)) return true;
    // Only an empty folder goes: one this save made and could not fill,
    // never anything the user had.
    if (madeFolder) removeEmptyDirectory(target.base);
    cause = failureCause(why);
    return false;
}

}  // namespace

void saveFlow(MakerWindow& w) {
    if (w.font->sheet == nullptr) return;  // nothing to save; the button is greyed then
    WriteKind save;
    save.dialogTitle = "Save BMP";
    save.offered = w.openResult.baseName + ".bmp";
    save.last = &w.saveResult;
    save.keepsCancelled = true;
    save.extension = ".bmp";
    save.replaceTitle = "Save Bitmap Font";
    save.progressLabel = "Saving";
    save.progressPercent = true;
    save.doneNote = "...saved";
    save.failureLead = "Font not saved:";
    save.prepare = prepareSave;
    save.write = [&w](const WriteTarget& target, ProgressLine& line, std::string& cause) {
        return saveFolder(*w.font, target, line, cause);
    };
    runWriteFlow(w, save);
}
