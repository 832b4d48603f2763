// What the maker's save and export flows share: the extension test of a
// typed name, the words for a failed write, the question before a font is
// replaced and the error box that says why a font was not written.
#pragma once
#include <cstddef>
#include <string>

#include "platform/files.h"

// The longest file name the file systems take, and how much of a font name
// and of one line a message box at x 100 can show inside the window.
constexpr size_t kLongestFileName = 255;
constexpr size_t kShownNameChars = 40;
constexpr size_t kBoxLineChars = 60;

bool endsInExtension(const std::string& name, const std::string& extension);
// Whether name ends in extension (".bmp", ".fnt"), in upper or lower case.

std::string failureCause(const FileFailure& why);
// The words for a failed file call: "write failed" when no cause is known,
// "name too long", "a file is in the way" where something is there already
// or a folder of the path is a file, else the system's words with a
// lower-case first letter.

std::string messageName(const std::string& name);
// A file name as the file system holds it, as a message shows it: code page
// 437 text ("?" for what it lacks), cut to kShownNameChars with "...".

bool replaceConfirmed(const std::string& name, const std::string& title);
// Asks "Replace the font NAME?" in a Yes/No box titled title at (100, 100),
// NAME as messageName shows it; true after Yes.

std::string failureMessage(const std::string& lead, const std::string& cause);
// The text of the error box: "lead cause" on one line when it fits in
// kBoxLineChars; else lead alone on the first line and cause below it,
// broken at spaces (inside a word only when the word is longer than a line)
// into lines of at most kBoxLineChars, at most four of them, the last ending
// in "..." when the cause goes on further. A "|" in cause is shown as the
// bar of code page 437 (0xB3) so that it breaks no line.

void showFailure(const std::string& lead, const std::string& name, const std::string& cause);
// "lead NAME: cause" (NAME as messageName shows it), laid out by
// failureMessage, in a box titled "Error" with one "OK" button at (100, 100);
// returns after OK. The leads are "Font not opened:", "Font not saved:" and
// "Font not exported:".
