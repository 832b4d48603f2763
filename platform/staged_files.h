// Files of one folder replaced together: the maker's font pairs and the
// exporter's pages and descriptor.
//
// Each file of a set is written under a temporary name of its own, created
// through the folder handle with O_CREAT|O_EXCL|O_NOFOLLOW, so nothing that
// is already there (a planted link included) is written through. Once all
// are complete a commit marker is made; then each file moves into place,
// swapped with the old one where one exists (renameat2 RENAME_EXCHANGE), so
// that a failed move can swap every earlier one back. Once all have moved,
// the old versions, the files the caller names as stale and the marker are
// removed. Whoever takes the set's lock next settles the folder first: a
// marker's commit is finished (or, where it never began, its temporaries
// removed), and every other temporary of the set's kind is removed.
//
// With sync the files and the folder are flushed to the disk before
// anything moves and again once all have moved.
//
// Sections: naming, sets, settling, name locks, interruptions.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"

// ---- Naming ---------------------------------------------------------------------

// How one kind of set names what it leaves in the folder. Tokens are 8
// letters and digits, fresh for each set.
class StagedNames {
public:
    virtual ~StagedNames() = default;

    virtual std::string temporary(const std::string& token, size_t index, const std::string& final) const = 0;
    // The temporary of the set's index-th file, which goes to final.
    virtual std::string marker(const std::string& token, uint64_t keyId) const = 0;
    // The commit marker of token; keyId is the id of the set's first new file.

    struct Parsed {
        enum Kind : uint8_t { Other, Temporary, Marker } kind = Other;
        std::string token;
        bool keyIdKnown = false;  // a marker whose name holds the first file's id
        uint32_t keyId = 0;       // its low 32 bits
    };
    virtual Parsed parse(const std::string& entry) const = 0;
    // What an entry of the folder is to this kind of set.

    virtual bool markerListsFiles() const { return true; }
    virtual std::vector<std::string> fixedFinals() const { return {}; }
    // True: the marker lists every file with the id of its new version, and
    // every file is swapped into place. False: the marker is empty, its name
    // holds the first file's id (keyIdKnown), the set's files are always
    // fixedFinals(), and the last one is renamed into place (so its waiting
    // temporary tells that it has not moved).

    virtual std::string tokenPrefix(const std::string& /*token*/) const { return ""; }
    // The start that every temporary and the marker of token share, for
    // their removal when the process is interrupted ("": none in common).
};

// ---- Sets -----------------------------------------------------------------------

// One set being written. The folder handle must outlive it, and the caller
// holds the set's lock (and has settled the folder) for its whole life.
// Creating and finishing files may happen on several threads at once.
class StagedSet {
public:
    StagedSet(const FolderHandle& folder, const StagedNames& names, bool sync, std::string shownFolder = "");
    // Messages name a file as shownFolder followed by its final name.
    ~StagedSet();
    // Removes every temporary that was not put in place; a set placed but
    // not completed is put back first.
    StagedSet(const StagedSet&) = delete;
    StagedSet& operator=(const StagedSet&) = delete;

    bool create(const std::string& final, NewFile& file, std::string& why);
    // Makes the temporary that will become final (an entry name of the
    // folder) and opens it in file. False with why ("FINAL: cause") when it
    // cannot be made or final is already in the set.

    bool finish(const std::string& final, NewFile& file, std::string& why);
    // Closes file (flushed first with sync) and counts final as complete.
    // False with why when a write, the flush or the close failed.

    bool write(const std::string& final, const FilePiece* pieces, size_t count, std::string& why);
    bool write(const std::string& final, const std::string& bytes, std::string& why);
    // create, the pieces one after another, finish.

    bool place(const std::vector<std::string>& stale, std::string& why);
    // Puts every complete file in place, in the order created. stale: other
    // entries of the folder to remove once the set is in place (listed in
    // the marker, so an interrupted commit removes them too). False with why
    // when a file is incomplete, a folder stands at a final name or a move
    // fails; every file moved is then swapped back and the earlier files are
    // as they were.

    void complete();
    // After place: removes the old versions, the stale entries and the
    // marker. The set is then done.

    bool putBack();
    // After place, instead of complete: swaps the old versions back. False
    // when that failed (the marker then stays for the next settle).

    bool commit(const std::vector<std::string>& stale, std::string& why);
    // place and complete.

    std::vector<std::string> finals() const;
    // The final names, in the order created.

    FileFailure failure() const;
    // Why the last call of the set that failed on a file call did, for a
    // caller that shows the cause alone ("No space left on device"); kind
    // Unknown while none has.

private:
    struct File {
        std::string final, temp;
        uint64_t id = 0;
        bool complete = false;
        bool exchanged = false;  // placed by a swap: temp holds the old version
    };
    enum class State { Staging, Placed, Stuck, Done };
    void undoMoves(size_t count, bool& allBack);
    void removeTemporaries();

    const FolderHandle& folder_;
    const StagedNames& names_;
    bool sync_;
    std::string shown_, token_, marker_;
    std::vector<std::string> stale_;
    std::vector<File> files_;
    State state_ = State::Staging;
    FileFailure failure_;
    int slot_ = -1;  // in the interruption registry
    mutable std::mutex mutex_;
};

// ---- Settling -------------------------------------------------------------------

bool settleStaged(const FolderHandle& folder, const StagedNames& names, bool sync);
// Finishes every committed set of this kind in folder and removes the
// temporaries of sets that never committed (directories are never taken
// for ours). The caller holds the set's lock. False when a committed set
// could not be finished: its marker and files stay for the next try.

// ---- Name locks -----------------------------------------------------------------

// An exclusive lock on one name of a folder, held through the lock file
// lockFile (an entry of the folder, made when missing and removed when the
// lock is let go), so that writers of other names in the same folder go
// on meanwhile. lockName waits for another holder to let go.
struct NameLock {
    int fd = -1;
    int folderFd = -1;
    std::string file;
    int slot = -1;
};
bool lockName(const FolderHandle& folder, const std::string& lockFile, NameLock& lock, std::string& why);
void unlockName(NameLock& lock);

// ---- Interruptions --------------------------------------------------------------

void endOnInterrupts();
// From now on SIGINT, SIGTERM and SIGHUP end the process with status 128 +
// the signal, after removing the temporaries of every set alive (of kinds
// with a token prefix) and the lock files held. While a CommitHold exists
// they wait for it to end.

// Holds interruptions off while a commit runs.
class CommitHold {
public:
    CommitHold();
    ~CommitHold();
    CommitHold(const CommitHold&) = delete;
    CommitHold& operator=(const CommitHold&) = delete;
};

// ---- Causes ---------------------------------------------------------------------

std::string lastFailure();
// The system's words for the last failed call ("No space left on device"),
// for messages; "failed" when it gave no cause. For failures inside
// libraries that call the system themselves (FreeType opening a font);
// the platform's own calls say why through their results.
