// The modal file dialog: its window and gadgets, filling the entry list from
// the current directory, navigation, the confirm rule and the loop.
#include "gadgets/file_dialog.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "gadgets/button.h"
#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/label.h"
#include "gadgets/list_box.h"
#include "gadgets/message_box.h"
#include "gadgets/primitives.h"
#include "gadgets/screen_area.h"
#include "gadgets/text_field.h"
#include "gadgets/theme.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

constexpr int32_t kWidth = 400, kHeight = 300;
const std::string kDirPrefix = "<DIR> ";

// List rows that fit the dialog at the theme's text cell height.
int32_t listRows() {
    if (cellHeight == 8) return 22;
    if (cellHeight == 14) return 12;
    return 11;
}

struct Dialog {
    int32_t x = 0, y = 0;
    bool mustExist = false;
    Gui* gui = nullptr;
    Gadget* pathLabel = nullptr;
    Gadget* pathField = nullptr;
    Gadget* entryList = nullptr;
    Gadget* fileLabel = nullptr;
    Gadget* fileField = nullptr;
    Gadget* confirmButton = nullptr;
    Gadget* cancelButton = nullptr;
    Gadget* upButton = nullptr;
    FileDialogResult result;
    // The names of the list's items as the file system holds them; the items
    // show them as text, which may be lossy.
    std::vector<std::string> entryNames;
    // The file name behind the file field's text while the field shows a
    // listed or default name unchanged.
    std::string fieldName;
    // The list was just refilled by a click that entered a folder: the
    // second click of a double click lands in the new listing and does nothing.
    bool enteredByClick = false;
    // The second press of a double click on a file: the release confirms.
    bool confirmOnRelease = false;
};

bool createGadgets(Dialog& d, const std::string& title, const std::string& defaultFileName) {
    const int32_t x = d.x, y = d.y;
    d.gui = createGui();
    if (!d.gui) return false;
    d.pathLabel = createLabel(d.gui, x + 5, y + 28, "Path:", textColour);
    d.pathField =
        createTextField(d.gui, x + 52, y + 25, 38, shownName(d.result.directory), 0, 1, 0);
    d.entryList = createListBox(d.gui, x + 5, y + 54, 46, listRows());
    d.fileLabel = createLabel(d.gui, x + 5, y + 245, "File:", textColour);
    d.fileField = createTextField(d.gui, x + 62, y + 242, 29, shownName(defaultFileName), 0, 1, 0);
    textFieldSetTypedText(d.pathField, d.result.directory);
    textFieldSetTypedText(d.fileField, defaultFileName);
    d.fieldName = defaultFileName;
    d.confirmButton = createButton(d.gui, x + 309, y + 242, 85, 23, title);
    d.cancelButton = createButton(d.gui, x + 309, y + 271, 85, 23, "Cancel");
    d.upButton = createButton(d.gui, x + 370, y + 25, 24, 23, "..");
    return d.pathLabel && d.pathField && d.entryList && d.fileLabel && d.fileField &&
           d.confirmButton && d.cancelButton && d.upButton;
}

void fillList(Dialog& d) {
    d.entryNames.clear();
    gadgetClearText(d.entryList);
    fillDirectoryList(d.entryList, "D", &d.entryNames);
    fillDirectoryList(d.entryList, "F", &d.entryNames);
    refreshGadget(d.entryList);
}

// After a change of directory (or a failed one): what the dialog shows
// follows the current directory.
void showCurrentDirectory(Dialog& d) {
    const std::string now = currentDirectory();
    // A directory removed under us cannot be named; keep the last name rather
    // than an empty one, which would turn a confirmed name into "/name".
    if (!now.empty()) d.result.directory = now;
    fillList(d);
    textFieldSetTypedText(d.pathField, d.result.directory);
}

void enterDirectory(Dialog& d, const std::string& path) {
    changeDirectory(path);
    showCurrentDirectory(d);
}

// The directory named in the path field: the current one while the field
// still shows it, else the text as typed ("~" for the home folder).
std::string pathFieldDirectory(Dialog& d) {
    const std::string text = textFieldGetText(d.pathField);
    return text == shownName(d.result.directory) ? d.result.directory
                                                 : expandHome(textFieldTypedText(d.pathField));
}

// The file name in the file field, as the file system is to hold it: the
// listed (or default) name while the field shows it unchanged, else the text
// as typed, letters code page 437 lacks included, "~" for the home folder.
std::string fileFieldName(Dialog& d) {
    const std::string text = textFieldGetText(d.fileField);
    if (!d.fieldName.empty() && text == shownName(d.fieldName)) return d.fieldName;
    return expandHome(textFieldTypedText(d.fileField));
}

enum class Picked { Nothing, Folder, File };

// A folder item is entered; a file item goes into the file field.
Picked pickEntry(Dialog& d) {
    const int32_t n = listBoxGetSelected(d.entryList);
    const std::string item = gadgetGetLine(d.entryList, n);
    if (item.empty() || n < 1 || static_cast<size_t>(n) > d.entryNames.size())
        return Picked::Nothing;
    // A copy: entering the folder refills the names.
    const std::string name = d.entryNames[static_cast<size_t>(n) - 1];
    if (item.compare(0, kDirPrefix.size(), kDirPrefix) == 0) {
        enterDirectory(d, name);
        return Picked::Folder;
    }
    d.result.fileName = name;
    d.fieldName = name;
    textFieldSetTypedText(d.fileField, name);
    return Picked::File;
}

// A message over the greyed dialog; afterwards every gadget is as it was.
void tellUser(Dialog& d, const std::string& message) {
    disableGadgets(d.pathLabel, d.upButton);
    messageBox(d.x + 20, d.y + 100, message, "Error", ButtonsOk);
    restoreGadgetStates(d.pathLabel, d.upButton);
}

// "why: NAME", NAME as text and cut at its start ("...") so that the box
// stays inside the dialog: the end of a path is the part that tells.
void tellWhy(Dialog& d, const std::string& why, const std::string& name) {
    constexpr size_t kLineChars = 56;
    const std::string lead = why + ": ";
    std::string shown = shownName(name);
    const size_t room = kLineChars - lead.size();
    if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
    tellUser(d, lead + shown);
}

// Whether a folder could not be entered because it is not there (or a file
// stands in its way) rather than because it may not be entered.
bool folderMissing(const FileFailure& why) {
    return why.kind == FileFailure::Missing || why.kind == FileFailure::NotAFolder;
}

// Whether the current directory has an entry of exactly this name, whatever
// its kind.
bool entryHere(const std::string& name) {
    const std::vector<std::string> all =
        listDirectory("*", kAttrDirectory | kAttrHidden | kAttrSystem | kAttrArchive);
    return std::find(all.begin(), all.end(), name) != all.end();
}

// A name typed with "/" names its folder too (from the root, or from the
// directory shown): the dialog goes there, as Enter in the path field would,
// and keeps the last part as the name. False, after saying so, when that
// folder cannot be entered.
bool followTypedPath(Dialog& d, std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return true;
    const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
    FileFailure why;
    if (!changeDirectory(folder, &why)) {
        const bool missing = folderMissing(why);
        if (d.mustExist) tellWhy(d, missing ? "file not found" : "file access denied", name);
        else tellWhy(d, missing ? "no such folder" : "folder access denied", folder);
        return false;
    }
    name = name.substr(slash + 1);
    showCurrentDirectory(d);
    textFieldSetTypedText(d.fileField, name);
    return true;
}

// Enter in the path field: the folder typed there, or a box saying why not,
// and the dialog stays where it was.
void enterTypedDirectory(Dialog& d) {
    const std::string path = pathFieldDirectory(d);
    FileFailure why;
    if (!changeDirectory(path, &why)) {
        tellWhy(d, folderMissing(why) ? "no such folder" : "folder access denied", path);
    }
    showCurrentDirectory(d);
}

void confirm(Dialog& d) {
    FileDialogResult& r = d.result;
    std::string name = fileFieldName(d);
    if (name.empty()) return;
    if (!followTypedPath(d, name) || name.empty()) return;  // "folder/" just goes there
    r.fileName = name;
    if (r.directory.empty())
        r.path = name;  // no directory name known: relative to where we are
    else if (r.directory.back() == '/')
        r.path = r.directory + name;  // the root directory
    else
        r.path = r.directory + "/" + name;
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        r.baseName = name.substr(0, dot);
        r.extension = name.substr(dot + 1);
    }
    if (!d.mustExist || fileReadable(r.path)) {
        d.gui->quitRequested = 1;
        return;
    }
    // The name has no "/" now, so it is an entry of the directory shown.
    tellWhy(d, entryHere(name) ? "file access denied" : "file not found", name);
}

void cancel(Dialog& d) {
    d.result = FileDialogResult{};
    d.gui->quitRequested = 1;
}

// A click on an item picks it; the second click of a double click confirms
// the file the first one picked. A folder is entered by the first click
// already, so the second one, landing in the new listing, does nothing.
void clickEntry(Dialog& d) {
    if (listBoxDoubleClicked(d.entryList)) {
        const bool entered = d.enteredByClick;
        d.enteredByClick = false;
        if (!entered) {
            // Confirmed once the button is up, so that nothing the box or
            // window under the pointer shows next takes the release.
            d.confirmOnRelease = pickEntry(d) == Picked::File;
        } else {
            listBoxSelect(d.entryList, 0);  // not even a highlight in the new listing
        }
        return;
    }
    d.enteredByClick = pickEntry(d) == Picked::Folder;
}

bool escapePressed(const Gui* gui) { return gui->keyPrefix == 0 && gui->keyCode == kKeyEscape; }

// Enter that no field took: the confirm button is the default.
bool enterUnclaimed(const Gui* gui) {
    return gui->keyPrefix == 0 && gui->keyCode == kKeyEnter && !gui->firedGadget;
}

void runLoop(Dialog& d) {
    holdBackButtons();  // the press that opened the dialog is not one of its own
    while (!d.gui->quitRequested) {
        eventPass(d.gui, 1, 0);
        if (d.confirmOnRelease && d.gui->leftButton != Pressed && d.gui->leftButton != Held) {
            d.confirmOnRelease = false;
            confirm(d);
            continue;
        }
        if (escapePressed(d.gui)) {
            cancel(d);
            break;
        }
        if (enterUnclaimed(d.gui)) {
            confirm(d);
            continue;
        }
        Gadget* fired = d.gui->firedGadget;
        if (!fired) continue;
        if (fired != d.entryList) d.enteredByClick = false;
        if (fired == d.pathField) {
            enterTypedDirectory(d);
        } else if (fired == d.entryList) {
            clickEntry(d);
        } else if (fired == d.upButton) {
            enterDirectory(d, "..");
        } else if (fired == d.fileField || fired == d.confirmButton) {
            confirm(d);
        } else if (fired == d.cancelButton) {
            cancel(d);
        }
    }
}

}  // namespace

void fillDirectoryList(Gadget* entryList, const std::string& kind,
                       std::vector<std::string>* names) {
    if (!entryList || kind.size() != 1) return;
    int32_t mask = 0;
    std::string prefix;
    const char k = kind[0];
    if (k == 'D' || k == 'd') {
        // Here "system" entries are devices, sockets, pipes and dangling links,
        // never directories: leave them out so that no "<DIR> " item names a
        // non-directory.
        mask = kAttrDirectory | kAttrHidden;
        prefix = kDirPrefix;
    } else if (k == 'F' || k == 'f') {
        mask = kAttrHidden;
    } else {
        return;
    }
    for (const std::string& name : listDirectory("*", mask)) {
        if (name.empty() || name == "." || name == "..") continue;
        const std::string item = prefix + shownName(name);
        if (names) names->push_back(name);
        if (gadgetGetLine(entryList, 1).empty())
            gadgetSetLine(entryList, 1, item);
        else
            gadgetAppendLine(entryList, item);
    }
}

FileDialogResult fileDialog(int32_t x, int32_t y, const std::string& title,
                            const std::string& startDirectory,
                            const std::string& defaultFileName, bool mustExist) {
    if (!screen()) return {};
    Image* saved = saveScreenArea(x, y, kWidth, kHeight);
    if (!saved) return {};

    lockScreen();
    drawButtonFace(x, y, kWidth, kHeight, 0);
    fillBox(x + 2, y + 21, 396, 277, windowColour);
    drawButtonBorder(x + 2, y + 21, 396, 277, 1);
    drawText(screen(), x + 5, y + 3, title + "...", textColour);
    unlockScreen();

    const std::string entryDirectory = currentDirectory();
    Dialog d;
    d.x = x;
    d.y = y;
    d.mustExist = mustExist;
    bool completed = false;
    try {
        changeDirectory(startDirectory);
        d.result.directory = currentDirectory();
        d.result.fileName = defaultFileName;
        if (createGadgets(d, title, defaultFileName)) {
            fillList(d);
            showGadgets(d.pathLabel, d.upButton);
            runLoop(d);
            completed = true;
        }
    } catch (const std::bad_alloc&) {
        completed = false;
    }
    if (!completed) d.result = FileDialogResult{};

    destroyGui(d.gui);
    changeDirectory(entryDirectory);
    restoreScreenArea(saved, x, y);
    destroyImage(saved);
    return d.result;
}
