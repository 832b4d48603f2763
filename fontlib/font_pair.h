// The two files of a saved font, B.bmp and B.descriptor side by side in one
// folder, and how they are replaced together (internal to fontlib), as a
// set of the platform's staged files.
//
// A save writes B.bmp~T and B.descriptor~T (T: 8 random letters and
// digits) and flushes both, then makes the empty commit marker
// B.commit~T-XXXXXXXX, whose name holds the new sheet file's id (low 32
// bits, hex), flushes the folder, moves the sheet into place (swapped with
// the old one where the file system can, so a failure can put it back),
// then the descriptor, flushes the folder again and removes the marker and
// the old sheet. Whoever opens the font next settles the folder first: a
// marker whose save is whole on disk is finished; everything else of that
// pattern is left over from a save that never committed, and is removed.
// Nothing else in the folder is touched.
#pragma once
#include <string>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/progress.h"

bool settlePair(const FolderHandle& folder, const std::string& b);
// Finishes a committed save of font b in folder and removes the temporary
// files of unfinished ones. False when a committed save could not be
// finished (its marker and files are kept for the next try).

bool replacePair(const FolderHandle& folder, const std::string& b, const Image* sheet,
                 const std::string& descriptor, const Progress* progress, FileFailure& why);
// Replaces b.bmp and b.descriptor in folder (which the caller has settled
// and holds locked) with the BMP of sheet and the descriptor bytes. False,
// with the earlier pair whole and why the step failed in why, when a step
// fails.

bool openSavedFont(const std::string& p, FolderHandle& folder, std::string& base,
                   std::string& descriptor);
// Opens the folder of the saved font p ("F/B", or "B" in the current
// folder), locked, settles it and reads B.descriptor into descriptor (empty
// when missing, unreadable or longer than kMaxDescriptorBytes); base is B.
// A folder that cannot be opened leaves folder closed, so every file of it
// reads as missing. False when a committed save of the font cannot be
// finished: the pair on disk may not match and must not be loaded.
