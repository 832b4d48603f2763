// bitmapfont-maker's "Export...": the export options dialog, then the open
// font written through the exporter's library on a thread of its own, by the
// write flow Save and Export share.
#pragma once

struct MakerWindow;

void exportFlow(MakerWindow& w);
// The export options dialog (starting from the options last confirmed, or
// from the window's range, height and resolution), then the "Export Font"
// dialog offering baseName-SIZE plus the format's extension, and the open
// font exported with those options into the chosen folder; a name typed
// without the extension gets it, and an export already there is replaced
// only after a Yes. "...exported" is appended to the info line on success;
// a failure shows "Font not exported: NAME: " and its cause and leaves
// nothing new behind. Does nothing while the font has no sheet.
