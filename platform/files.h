// The file system. Paths use "/" as separator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Why a file operation failed: the causes callers tell apart, and the
// system's words for it.
struct FileFailure {
    enum Kind : uint8_t {
        Unknown,      // no cause known (an unusable path: empty or holding a NUL byte)
        Missing,      // no such file or folder
        Exists,       // something is there already
        NotAFolder,   // a part of the path that should be a folder is a file
        NameTooLong,  // the name or path is longer than the file system takes
        Folder,       // a folder where a file was wanted
        NotAFile,     // neither a regular file nor a folder (a pipe, socket or device)
        TooLarge,     // larger than the caller's bound
        OutOfMemory,  // not enough memory to hold it
        Other,        // every other cause: text says which (e.g. "Too many open files")
    };
    Kind kind = Unknown;
    std::string text;  // the system's sentence, e.g. "Read-only file system"; "" for Unknown and ours
};

std::string failureText(const FileFailure& why);
// The failure in words for a message: the system's sentence, ours for the
// causes that have none, "failed" when no cause is known.

std::string currentDirectory();
// Absolute path of the current directory ("" if it cannot be read).

bool changeDirectory(const std::string& path, FileFailure* why = nullptr);
// Changes the current directory; a failed change leaves it as it was and
// says why in *why when given.

bool makeDirectory(const std::string& path, FileFailure* why = nullptr);
// Makes one directory; false if it exists already (why: Exists) or cannot
// be made.

bool removeEmptyDirectory(const std::string& path);
// Removes the directory at path if it is empty; false (and nothing removed)
// when it is not empty, not a directory or cannot be removed.

std::string homeDirectory();
// The user's home folder ($HOME), "" when it is not known.

std::string expandHome(const std::string& name);
// A name as typed: "~" and "~/..." stand for the home folder (unchanged when
// it is not known); any other name is returned as it is.

// Entry attributes.
constexpr int32_t kAttrReadOnly = 1, kAttrHidden = 2, kAttrSystem = 4, kAttrDirectory = 16,
                  kAttrArchive = 32;

std::vector<std::string> listDirectory(const std::string& pattern, int32_t mask);
// Names of the current directory's entries that match pattern (shell glob:
// "*", "?", "[...]") and whose attributes all lie within mask, the archive
// attribute counting as allowed whenever mask lacks kAttrDirectory.
// Attributes: directory = directory; hidden = name starting with "."; system =
// neither regular file nor directory; archive = regular file. Read-only is
// never set. Names come in byte order; "." and ".." are never listed.

bool fileReadable(const std::string& path, FileFailure* why = nullptr);
// True when path is a regular file that can be opened for reading (not a
// directory, pipe, socket or device); why (when given) says why not.

bool isFolder(const std::string& path);
// True when path is a folder (links followed).

bool fileSize(const std::string& path, uint64_t& bytes);
// The size in bytes of the file at path (links followed); false when there
// is none.

std::string resolvedPath(const std::string& path);
// path with its folder part made absolute and free of links, "." and "..",
// the last part kept as it is (a link there names itself): two paths that
// give the same text name the same entry. "" when the folder cannot be
// resolved.

// The calls below that take a FileFailure say why they failed in *why when
// given.

bool readWholeFile(const std::string& path, std::string& out, FileFailure* why = nullptr);
bool writeWholeFile(const std::string& path, const std::string& bytes, FileFailure* why = nullptr);
// Whole files as bytes. readWholeFile is false when the file cannot be read
// (out is then empty), and for anything but a regular file (a pipe would
// block, a device never end); it reads up to the size the file had when it
// was opened, so a file that grows meanwhile still ends. writeWholeFile is
// false unless every byte was written and the file was closed without error.

bool renameFile(const std::string& from, const std::string& to, FileFailure* why = nullptr);
// Renames from over to (replacing to atomically); false on failure.
bool removeFile(const std::string& path, FileFailure* why = nullptr);

// Names meet the user as code page 437 text (what the fields show and take
// from the keyboard) and the file system as UTF-8. The operations above take
// and give names as the file system holds them, byte for byte, so a name
// listed by listDirectory opens and changes into exactly as listed.

std::string systemName(const std::string& typed);
// A name the user typed, as the file system is to hold it (UTF-8).

std::string shownName(const std::string& name);
// A name from the file system as text to show: "?" for a character code page
// 437 lacks, and a byte that is not part of UTF-8 read as Latin-1. Two names
// can show alike, so a list of names keeps each system name beside it.

bool readFileAtMost(const std::string& path, size_t limit, std::string& out, FileFailure* why = nullptr);
// readWholeFile with a bound: false (out empty; why TooLarge) when the file
// is larger than limit bytes at open. Reads never go past the size the file
// had when it was opened, so a file that grows meanwhile still ends; a file
// that shrinks gives what is left. Running out of memory gives false (why:
// OutOfMemory).

// ---- Files replaced in one folder ---------------------------------------------
// A folder held open by handle. Names given with it are entries of that folder,
// never paths; no operation follows a symbolic link at such a name, and files
// are only ever created anew (a name that exists in any form is refused).

// Only the platform's file operations reach the system's handle.
class FolderHandle {
public:
    bool isOpen() const { return fd_ >= 0; }

private:
    friend struct FileHandles;
    int fd_ = -1;
};

bool openFolder(FolderHandle& folder, const std::string& path, bool noLinkAtEnd, bool lock,
                FileFailure* why = nullptr);
void closeFolder(FolderHandle& folder);
// Opens the directory at path. With noLinkAtEnd a symbolic link as the last
// part of path is refused (links earlier in the path are followed). With lock
// the folder is locked for this process until closeFolder (or its end), and
// openFolder waits for another holder to let go.

std::vector<std::string> folderEntries(const FolderHandle& folder);
// Names of the folder's entries, "." and ".." left out, in no order; empty
// when the folder cannot be read.

// One entry, a link taken as itself. fileId tells files of one file system apart.
struct FolderEntry {
    bool exists = false;
    bool regularFile = false;
    bool directory = false;
    uint64_t fileId = 0;
};
FolderEntry folderEntry(const FolderHandle& folder, const std::string& name);

// A file being written from the start. Writes that fail are remembered with
// their cause, so the caller checks once, at finishNewFile.
class NewFile {
public:
    bool isOpen() const { return fd_ >= 0; }
    uint64_t fileId() const { return fileId_; }
    // Tells files of one file system apart (0 before the file is made).
    const FileFailure& failure() const { return failure_; }
    // Why the first write, flush or close failed (kind Unknown while none has).

private:
    friend struct FileHandles;
    int fd_ = -1;
    uint64_t fileId_ = 0;
    bool failed_ = false;
    FileFailure failure_;
};

bool createNewFile(const FolderHandle& folder, const std::string& name, NewFile& file,
                   FileFailure* why = nullptr);
// Creates name in folder exclusively (false when it exists, a dangling link
// included: why Exists).

bool openFileForWriting(const std::string& path, NewFile& file, FileFailure* why = nullptr);
// Opens path for writing from the start, creating or truncating it, as
// writeWholeFile does.

bool writeNewFile(NewFile& file, const void* data, size_t size);

struct FilePiece {
    const void* data;
    size_t size;
};
bool writeNewFilePieces(NewFile& file, const FilePiece* pieces, size_t count);
// Writes the pieces one after another, in as few calls as the system allows.

bool finishNewFile(NewFile& file, bool sync);
// Flushes the file to the disk when sync (fsync) and closes it; false when a
// write, the flush or the close failed (file.failure() says why).

bool moveEntry(const FolderHandle& folder, const std::string& from, const std::string& to,
               bool& exchanged, FileFailure* why = nullptr);
// Moves entry from over entry to. When to exists and the file system can,
// the two are swapped in one step (exchanged is then true: from holds the
// old file); otherwise to is replaced. False when nothing moved.

bool renameEntry(const FolderHandle& folder, const std::string& from, const std::string& to,
                 FileFailure* why = nullptr);
// Moves entry from over entry to, replacing it; false when nothing moved.

bool swapEntries(const FolderHandle& folder, const std::string& a, const std::string& b,
                 FileFailure* why = nullptr);
// Swaps two entries in one step; false when they could not be swapped.

bool removeEntry(const FolderHandle& folder, const std::string& name, FileFailure* why = nullptr);
// Removes an entry that is not a directory (a link itself, never its target).

bool syncFolder(const FolderHandle& folder, FileFailure* why = nullptr);
// Makes the folder's entries durable (fsync of the directory).

bool readFolderFile(const FolderHandle& folder, const std::string& name, size_t limit,
                    std::string& out, FileFailure* why = nullptr);
// readFileAtMost on the entry name of folder (a link at name is followed for
// reading).
