// The modal file dialog: a 400 x 300 window with a path field, a list of the
// current directory's subdirectories ("<DIR> " + name) and files, a ".."
// button, a file-name field, a confirm button captioned with the title and
// "Cancel". It navigates by changing the process's current directory and
// puts the current directory and the screen back on return.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "gadgets/gui.h"

// The chosen file. Every field is empty after Cancel. The names are as the
// file system holds them (UTF-8, byte for byte what was listed), ready for
// opening and saving; shownName turns them into text to show.
struct FileDialogResult {
    std::string path;       // directory + "/" + fileName (one "/" when directory ends with it)
    std::string directory;  // the current directory when the name was confirmed
    std::string fileName;   // the file field's name: the picked one, or the typed text as UTF-8
    std::string baseName;   // fileName up to its first "."
    std::string extension;  // fileName after its first "."
};

FileDialogResult fileDialog(int32_t x, int32_t y, const std::string& title,
                            const std::string& startDirectory,
                            const std::string& defaultFileName, bool mustExist);
// Shows the dialog with its top-left at (x, y), starting in startDirectory
// (empty or invalid: the current directory) with defaultFileName in the file
// field, and blocks until a name is confirmed or Cancel is clicked. title is
// shown as title + "..." in the top strip and on the confirm button. With
// mustExist the file must be readable, else a box says "file not found" (no
// such entry) or "file access denied" (there, but no readable file) and the
// dialog stays open. A name typed with "/" (a full path, or one relative to
// the directory shown) first takes the dialog to its folder, which must
// exist ("file not found" / "folder not found" otherwise); the result then
// names that folder and the last part. A confirmed name without "." keeps the
// baseName and extension an earlier confirm in the same dialog set (empty at
// first). The window's close button does nothing while it is open; Esc is
// Cancel, and Enter confirms wherever the focus is (the confirm button is
// the default), except that Enter in the path field goes to the folder typed
// there. Names typed with letters code page 437 lacks show them as "?" and
// are confirmed as typed. A double click on a file item picks and confirms it; a folder item
// is entered by its first click and the second click does nothing.
// startDirectory and defaultFileName are names as the file system holds them
// (the fields show them as text).

void fillDirectoryList(Gadget* entryList, const std::string& kind,
                       std::vector<std::string>* names = nullptr);
// Appends the current directory's entries to a list box (into its cleared
// first item, then as new items), in the platform's listing order (bytes of
// the names). kind "D" (any case): subdirectories, hidden ones included, each
// as "<DIR> " + name; "F": regular files, hidden ones included. "." and ".."
// never appear; any other kind appends nothing. No redraw: refresh the list.
// Items show the names as text (shownName); names, when given, gets each
// listed name as the file system holds it, in item order, so an item that
// shows "?" still opens and is entered by its exact bytes.
