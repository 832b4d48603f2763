// Where an export's files go: one folder, locked for the output's name
// while the export writes there, its files staged and replaced together.
//
// The lock file, the temporaries and the commit marker have short hidden
// names of their own (".K.lock", ".K.TOKEN.3", ".K.TOKEN.commit", K being
// 8 hex digits of a hash of the name), so they never make a name fail that
// fits itself, and names that share K only wait for each other.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/staged_files.h"

class OutputFiles {
public:
    OutputFiles();
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    bool open(const std::string& folder, const std::string& name, const std::string& firstFile, bool sync,
              std::string& why);
    // Opens folder (a path), waits until no other export holds `name`
    // there, and finishes or undoes what an interrupted export of that name
    // left. Messages name files as folder/FILE; when the folder takes no
    // files, the one the export writes first (firstFile). False with why
    // when the folder cannot be opened or locked.

    StagedSet& set();
    // The files being written (valid after open).

    std::vector<std::string> stalePages(const std::string& descriptor, const std::string& name) const;
    // Page files of the earlier export that the new one does not write:
    // entries NAME_<digits>.png named by the earlier descriptor (the file
    // descriptor in the folder) and not among the set's files.

    std::string path(const std::string& file) const;
    // folder/file, the way the export reports what it wrote.

private:
    struct Names;
    std::string folderPath_;
    FolderHandle folder_;
    NameLock lock_;
    std::unique_ptr<Names> names_;
    std::unique_ptr<StagedSet> set_;
};

std::string outputKey(const std::string& name);
// The key of a name: 8 hex digits of its FNV-1a hash.

std::string outputNameProblem(const std::string& name, size_t longestExtra);
// Why NAME cannot name an export's files, or "" when it can: a double
// quote or a control character (below U+0020, U+007F; a line feed among
// them), which the descriptors cannot name, or more bytes than fit the
// longest file the export writes, NAME followed by longestExtra bytes
// ("NAME is 230 bytes; at most 220 fit").

size_t longestOutputExtra(const std::string& extension, bool pages, uint64_t pagesBound);
// The bytes the longest file of an export adds to NAME: the extension, or
// with pages "_N.png" for page numbers up to pagesBound - 1.

uint64_t characterBound(size_t chars, const std::string& charsFile);
// At most how many characters an export of chars and the chars file (each
// of its characters takes one byte at least) has: each page holds one at
// least, so this bounds the page numbers.
