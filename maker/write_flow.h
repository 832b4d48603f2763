// The one way the maker writes a font, for Save and for Export: the file
// dialog, the extension a name typed without it gets, the question before a
// font is replaced, the work with its progress in the info line, and the
// outcome (a note appended to the info line, or an error box with the cause).
#pragma once
#include <functional>
#include <string>

#include "gadgets/file_dialog.h"
#include "maker/progress_line.h"

struct MakerWindow;

// The name the file dialog confirmed, as a write's steps see it.
struct WriteTarget {
    std::string folder;  // the chosen directory
    std::string name;    // the file name as typed, with the extension when it was left out
    std::string base;    // name without the extension
};

// One kind of write: its words, its dialog and its two steps.
struct WriteKind {
    std::string dialogTitle;        // the file dialog's title ("Save BMP")
    std::string offered;            // the file name the dialog starts with
    FileDialogResult* last = nullptr;  // the last outcome; the dialog starts in its folder
    bool keepsCancelled = false;    // a cancelled dialog (all empty) becomes the last outcome too
    std::string extension;          // ".bmp", ".fnt": added to a name typed without it
    std::string replaceTitle;       // the title of the question before a font is replaced
    std::string progressLabel;      // "Saving", "Exporting"
    bool progressPercent = false;   // "label P %" rather than "label done/total"
    std::string doneNote;           // "...saved": appended to the info line
    std::string failureLead;        // "Font not saved:": the error box's lead

    // Before anything is written: false with cause when the write cannot be
    // made; replaces true when a font of that name is there already, which
    // is replaced only after a Yes.
    std::function<bool(const WriteTarget& target, bool& replaces, std::string& cause)> prepare;
    // The write itself, reporting through line; false with cause, leaving
    // nothing new behind.
    std::function<bool(const WriteTarget& target, ProgressLine& line, std::string& cause)> write;
};

void runWriteFlow(MakerWindow& w, const WriteKind& kind);
// The dialog at (100, 230) titled kind.dialogTitle, in the folder of
// kind.last, offering kind.offered; nothing more when it is cancelled. Then
// prepare, the Yes/No question (No: nothing happens), write with the
// progress line; success appends kind.doneNote to the info line and has the
// settings written; a failure of either step shows "lead NAME: cause" with
// NAME as typed (the extension added).
