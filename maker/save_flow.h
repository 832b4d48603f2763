// bitmapfont-maker's "Save Bitmap Font": the font written as the folder the
// file name names, through the write flow Save and Export share.
#pragma once

struct MakerWindow;

void saveFlow(MakerWindow& w);
// "Save BMP" dialog, then saveFont in the chosen directory (which stays the
// current directory); a name typed without ".bmp" gets it, and a font already
// there is replaced only after a Yes. "...saved" is appended to the info line
// on success; a save that fails shows "Font not saved: NAME: " and its
// cause ("name too long", "read-only file system") and leaves nothing new behind.
// Does nothing while the font has no sheet.
