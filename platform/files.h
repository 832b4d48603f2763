// The file system. Paths use "/" as separator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Absolute path of the current directory ("" if it cannot be read).
std::string currentDirectory();
// Changes the current directory; a failed change leaves it as it was.
bool changeDirectory(const std::string& path);
// Makes one directory; false if it exists already or cannot be made.
bool makeDirectory(const std::string& path);

// Entry attributes.
constexpr int32_t kAttrReadOnly = 1, kAttrHidden = 2, kAttrSystem = 4, kAttrDirectory = 16,
                  kAttrArchive = 32;

// Names of the current directory's entries that match pattern (shell glob:
// "*", "?", "[...]") and whose attributes all lie within mask, the archive
// attribute counting as allowed whenever mask lacks kAttrDirectory.
// Attributes: directory = directory; hidden = name starting with "."; system =
// neither regular file nor directory; archive = regular file. Read-only is
// never set. Names come in byte order; "." and ".." are never listed.
std::vector<std::string> listDirectory(const std::string& pattern, int32_t mask);

// True when path is a regular file that can be opened for reading (not a
// directory, pipe, socket or device).
bool fileReadable(const std::string& path);

// Whole files as bytes. readWholeFile is false when the file cannot be read
// (out is then empty), and for anything but a regular file (a pipe would
// block, a device never end); writeWholeFile is false unless every byte was written
// and the file was closed without error.
bool readWholeFile(const std::string& path, std::string& out);
bool writeWholeFile(const std::string& path, const std::string& bytes);
// Renames from over to (replacing to atomically); false on failure.
bool renameFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);

// Names meet the user as code page 437 text (what the fields show and take
// from the keyboard) and the file system as UTF-8. The operations above take
// and give names as the file system holds them, byte for byte, so a name
// listed by listDirectory opens and changes into exactly as listed.
// A name the user typed, as the file system is to hold it (UTF-8).
std::string systemName(const std::string& typed);
// A name from the file system as text to show: "?" for a character code page
// 437 lacks, and a byte that is not part of UTF-8 read as Latin-1. Two names
// can show alike, so a list of names keeps each system name beside it.
std::string shownName(const std::string& name);
