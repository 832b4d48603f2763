// Files of one folder replaced together (see staged_files.h).
//
// Sections: tokens and causes, the interruption registry, sets, settling,
// name locks, interruptions.
#include "platform/staged_files.h"

#include "platform/file_handles.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

namespace {

// ---- Tokens and causes ------------------------------------------------------------

constexpr char kTokenChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kTokenLength = 8;

std::string newToken() {
    uint8_t bits[kTokenLength];
    if (getrandom(bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint64_t>(getpid()) << 32);
        for (uint8_t& b : bits) {
            t = t * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<uint8_t>(t >> 56);
        }
    }
    std::string token(kTokenLength, '0');
    for (size_t i = 0; i < kTokenLength; ++i) token[i] = kTokenChars[bits[i] % (sizeof kTokenChars - 1)];
    return token;
}


std::string hex16(uint64_t v) {
    static const char kHex[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kHex[v & 15];
    return s;
}

bool readHex16(const std::string& s, uint64_t& v) {
    if (s.size() != 16) return false;
    v = 0;
    for (char c : s) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    return true;
}

// ---- The interruption registry ------------------------------------------------------
// A signal handler may not allocate or lock, so what it removes is kept in
// fixed slots: a folder and a name prefix (a set's temporaries) or a name
// (a lock file).

enum SlotKind : int { kFree = 0, kFilling = 1, kPrefix = 2, kLockFile = 3 };
constexpr int kSlots = 32;
constexpr size_t kSlotName = 256;
struct Slot {
    std::atomic<int> kind{kFree};
    int folderFd = -1;
    int lockFd = -1;  // kLockFile: the lock file, open
    char name[kSlotName] = {};
};
Slot g_slots[kSlots];
std::atomic<int> g_holds{0}, g_pending{0}, g_ending{0}, g_creating{0};
std::atomic<bool> g_installed{false};

int takeSlot(int kind, int folderFd, const std::string& name, int lockFd = -1) {
    if (!g_installed.load() || folderFd < 0 || name.empty() || name.size() >= kSlotName) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].kind.compare_exchange_strong(expected, kFilling)) continue;
        g_slots[i].folderFd = folderFd;
        g_slots[i].lockFd = lockFd;
        std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
        g_slots[i].kind.store(kind);
        return i;
    }
    return -1;
}

void freeSlot(int& slot) {
    if (slot >= 0) g_slots[slot].kind.store(kFree);
    slot = -1;
}

// While the process ends on a signal, a thread that makes a temporary
// removes it again and waits for the end, so none is left behind.
class CreatingGuard {
public:
    CreatingGuard() {
        g_creating.fetch_add(1);
        if (g_ending.load()) waitForTheEnd();
    }
    ~CreatingGuard() { g_creating.fetch_sub(1); }
    static bool ending() { return g_ending.load() != 0; }
    [[noreturn]] void waitForTheEnd() {
        g_creating.fetch_sub(1);
        for (;;) pause();
    }
};

}  // namespace

std::string lastFailure() { return errno == 0 ? "failed" : std::strerror(errno); }

// ---- Sets ---------------------------------------------------------------------------

StagedSet::StagedSet(const FolderHandle& folder, const StagedNames& names, bool sync, std::string shownFolder)
    : folder_(folder), names_(names), sync_(sync), shown_(std::move(shownFolder)), token_(newToken()) {}

StagedSet::~StagedSet() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ == State::Placed) {
        bool allBack = true;
        undoMoves(files_.size(), allBack);
        if (allBack) {
            removeEntry(folder_, marker_);
            state_ = State::Staging;
        } else {
            state_ = State::Stuck;
        }
    }
    if (state_ == State::Staging) removeTemporaries();
    freeSlot(slot_);
}

void StagedSet::removeTemporaries() {
    for (const File& f : files_) removeEntry(folder_, f.temp);
}

bool StagedSet::create(const std::string& final, NewFile& file, std::string& why) {
    std::lock_guard<std::mutex> hold(mutex_);
    file = NewFile{};
    if (state_ != State::Staging) {
        why = shown_ + final + ": the set is already placed";
        return false;
    }
    for (const File& f : files_) {
        if (f.final == final) {
            why = shown_ + final + ": written twice";
            return false;
        }
    }
    if (final.find('\n') != std::string::npos) {
        why = "a file name with a line feed";
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        const std::string temp = names_.temporary(token_, files_.size(), final);
        // Known to the interruption handler before the first file exists.
        if (slot_ < 0) slot_ = takeSlot(kPrefix, FileHandles::fd(folder_), names_.tokenPrefix(token_));
        CreatingGuard creating;
        FileFailure failure;
        if (createNewFile(folder_, temp, file, &failure)) {
            if (CreatingGuard::ending()) {
                finishNewFile(file, false);
                removeEntry(folder_, temp);
                creating.waitForTheEnd();
            }
            files_.push_back(File{final, temp, file.fileId(), false, false});
            return true;
        }
        // Something stands at a fresh name: another token, while none is used.
        if (failure.kind == FileFailure::Exists && files_.empty() && attempt < 16) {
            token_ = newToken();
            freeSlot(slot_);
            continue;
        }
        why = shown_ + final + ": cannot write: " + failureText(failure);
        failure_ = failure;
        return false;
    }
}

bool StagedSet::finish(const std::string& final, NewFile& file, std::string& why) {
    const uint64_t id = file.fileId();
    const bool ok = finishNewFile(file, sync_);
    std::lock_guard<std::mutex> hold(mutex_);
    for (File& f : files_) {
        if (f.final != final || f.id != id) continue;
        f.complete = ok;
        if (!ok) {
            why = shown_ + final + ": cannot write: " + failureText(file.failure());
            failure_ = file.failure();
        }
        return ok;
    }
    why = shown_ + final + ": not in the set";
    return false;
}

bool StagedSet::write(const std::string& final, const FilePiece* pieces, size_t count, std::string& why) {
    NewFile file;
    if (!create(final, file, why)) return false;
    if (!writeNewFilePieces(file, pieces, count)) {
        const FileFailure failure = file.failure();
        finishNewFile(file, false);
        why = shown_ + final + ": cannot write: " + failureText(failure);
        std::lock_guard<std::mutex> hold(mutex_);
        failure_ = failure;
        return false;
    }
    return finish(final, file, why);
}

bool StagedSet::write(const std::string& final, const std::string& bytes, std::string& why) {
    const FilePiece piece{bytes.data(), bytes.size()};
    return write(final, &piece, 1, why);
}

void StagedSet::undoMoves(size_t count, bool& allBack) {
    for (size_t j = count; j-- > 0 && allBack;) {
        const File& f = files_[j];
        allBack = f.exchanged ? swapEntries(folder_, f.temp, f.final) : renameEntry(folder_, f.final, f.temp);
    }
}

bool StagedSet::place(const std::vector<std::string>& stale, std::string& why) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ != State::Staging || files_.empty()) {
        why = "nothing to put in place";
        return false;
    }
    const bool listed = names_.markerListsFiles();
    for (const File& f : files_) {
        if (!f.complete) {
            why = shown_ + f.final + ": not written whole";
            return false;
        }
        // A swap would put the folder under our temporary name.
        if (folderEntry(folder_, f.final).directory) {
            why = shown_ + f.final + ": a folder is in the way";
            return false;
        }
    }
    stale_.clear();
    std::string content;
    if (listed) {
        content = "staged\n";
        for (const File& f : files_) content += hex16(f.id) + " " + f.final + "\n";
        for (const std::string& s : stale) {
            if (s.find('\n') != std::string::npos || s.find('/') != std::string::npos) continue;
            bool ours = false;
            for (const File& f : files_) ours = ours || f.final == s;
            if (!ours) {
                stale_.push_back(s);
                content += "stale " + s + "\n";
            }
        }
        content += "end\n";
    }
    marker_ = names_.marker(token_, files_.front().id);
    NewFile markerFile;
    {
        CreatingGuard creating;
        FileFailure failure;
        if (!createNewFile(folder_, marker_, markerFile, &failure)) {
            why = shown_ + marker_ + ": cannot write: " + failureText(failure);
            failure_ = failure;
            return false;
        }
        if (CreatingGuard::ending()) {
            finishNewFile(markerFile, false);
            removeEntry(folder_, marker_);
            creating.waitForTheEnd();
        }
    }
    if (!content.empty()) writeNewFile(markerFile, content.data(), content.size());
    FileFailure failure;
    const bool markerOk = finishNewFile(markerFile, sync_ && !content.empty());
    if (!markerOk) failure = markerFile.failure();
    if (!markerOk || (sync_ && !syncFolder(folder_, &failure))) {
        why = shown_ + marker_ + ": cannot write: " + failureText(failure);
        failure_ = failure;
        removeEntry(folder_, marker_);
        return false;
    }

    for (size_t i = 0; i < files_.size(); ++i) {
        File& f = files_[i];
        const bool swap = listed || i + 1 < files_.size();
        FileFailure failure;
        const bool moved = swap ? moveEntry(folder_, f.temp, f.final, f.exchanged, &failure)
                                : (f.exchanged = false, renameEntry(folder_, f.temp, f.final, &failure));
        if (moved) continue;
        why = shown_ + f.final + ": cannot be put in place: " + failureText(failure);
        failure_ = failure;
        bool allBack = true;
        undoMoves(i, allBack);
        if (allBack) {
            removeEntry(folder_, marker_);
        } else {
            // The marker stays: the next settle finishes what was begun.
            state_ = State::Stuck;
            freeSlot(slot_);
        }
        return false;
    }
    if (sync_) syncFolder(folder_);
    state_ = State::Placed;
    return true;
}

void StagedSet::complete() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ != State::Placed) return;
    for (const std::string& s : stale_) removeEntry(folder_, s);
    removeTemporaries();  // the old versions, where a swap kept them
    removeEntry(folder_, marker_);
    if (sync_) syncFolder(folder_);
    state_ = State::Done;
    freeSlot(slot_);
}

bool StagedSet::putBack() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ != State::Placed) return false;
    if (!names_.markerListsFiles()) return false;  // its last file was renamed over the old one
    bool allBack = true;
    undoMoves(files_.size(), allBack);
    if (!allBack) {
        state_ = State::Stuck;
        freeSlot(slot_);
        return false;
    }
    removeEntry(folder_, marker_);
    if (sync_) syncFolder(folder_);
    state_ = State::Staging;
    return true;
}

bool StagedSet::commit(const std::vector<std::string>& stale, std::string& why) {
    if (!place(stale, why)) return false;
    complete();
    return true;
}

std::vector<std::string> StagedSet::finals() const {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::string> names;
    for (const File& f : files_) names.push_back(f.final);
    return names;
}

FileFailure StagedSet::failure() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return failure_;
}

// ---- Settling -----------------------------------------------------------------------

namespace {

// What a marker says: the set's files, the ids of their new versions
// (where known) and the entries to remove once it is in place.
struct Plan {
    std::vector<std::string> finals;
    std::vector<uint64_t> ids;
    std::vector<bool> idKnown;
    uint64_t idMask = ~uint64_t{0};
    std::vector<std::string> stale;
};

// False when the marker was never written whole: its commit never began.
bool readPlan(const FolderHandle& folder, const StagedNames& names, const std::string& marker,
              const StagedNames::Parsed& parsed, Plan& plan) {
    if (!names.markerListsFiles()) {
        plan.finals = names.fixedFinals();
        plan.ids.assign(plan.finals.size(), 0);
        plan.idKnown.assign(plan.finals.size(), false);
        if (plan.finals.empty() || !parsed.keyIdKnown) return false;
        plan.ids[0] = parsed.keyId;
        plan.idKnown[0] = true;
        plan.idMask = 0xFFFFFFFFu;
        return true;
    }
    std::string text;
    if (!readFolderFile(folder, marker, size_t{64} << 20, text)) return false;
    size_t at = 0;
    bool first = true, ended = false;
    while (at < text.size() && !ended) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != "staged") return false;
            first = false;
        } else if (line == "end") {
            ended = true;
        } else if (line.rfind("stale ", 0) == 0) {
            plan.stale.push_back(line.substr(6));
        } else {
            uint64_t id = 0;
            if (line.size() < 18 || line[16] != ' ' || !readHex16(line.substr(0, 16), id)) return false;
            plan.finals.push_back(line.substr(17));
            plan.ids.push_back(id);
            plan.idKnown.push_back(true);
        }
    }
    return ended && !plan.finals.empty();
}

bool sameId(const FolderEntry& e, uint64_t id, uint64_t mask) {
    return e.exists && e.regularFile && ((e.fileId ^ id) & mask) == 0;
}

// Finishes the commit of token, or undoes it where it cannot be finished.
// False when neither could be done.
bool settleMarker(const FolderHandle& folder, const StagedNames& names, const std::string& marker,
                  const StagedNames::Parsed& parsed, bool sync) {
    Plan plan;
    if (!readPlan(folder, names, marker, parsed, plan)) return true;  // never began: its files go
    const size_t n = plan.finals.size();
    const bool listed = names.markerListsFiles();
    std::vector<std::string> temps(n);
    std::vector<bool> moved(n, false), waits(n, false);
    for (size_t i = 0; i < n; ++i) {
        temps[i] = names.temporary(parsed.token, i, plan.finals[i]);
        const FolderEntry f = folderEntry(folder, plan.finals[i]);
        const FolderEntry t = folderEntry(folder, temps[i]);
        if (plan.idKnown[i]) {
            moved[i] = sameId(f, plan.ids[i], plan.idMask);
            waits[i] = !moved[i] && sameId(t, plan.ids[i], plan.idMask);
        } else {
            // Renamed into place: a waiting temporary has not moved yet.
            waits[i] = t.exists && t.regularFile;
            moved[i] = !waits[i] && moved[0];
        }
    }
    bool anyMoved = false, allWait = true;
    for (size_t i = 0; i < n; ++i) {
        anyMoved = anyMoved || moved[i];
        allWait = allWait && waits[i];
    }
    if (!anyMoved && !allWait) return true;  // never committed whole

    bool finished = true;
    for (size_t i = 0; i < n && finished; ++i) {
        if (!waits[i]) continue;
        bool exchanged = false;
        const bool swap = listed || i + 1 < n;
        finished = swap ? moveEntry(folder, temps[i], plan.finals[i], exchanged)
                        : renameEntry(folder, temps[i], plan.finals[i]);
        if (finished) moved[i] = true;
    }
    if (!finished) {
        if (!listed) return false;
        // Put the earlier files back where they were swapped out.
        for (size_t i = n; i-- > 0;) {
            if (!moved[i]) continue;
            const FolderEntry old = folderEntry(folder, temps[i]);
            const bool back = old.exists ? swapEntries(folder, temps[i], plan.finals[i])
                                         : renameEntry(folder, plan.finals[i], temps[i]);
            if (!back) return false;
        }
        if (sync) syncFolder(folder);
        return true;
    }
    if (sync) syncFolder(folder);
    for (const std::string& s : plan.stale) {
        bool ours = false;
        for (const std::string& f : plan.finals) ours = ours || f == s;
        if (!ours) removeEntry(folder, s);
    }
    return true;
}

}  // namespace

bool settleStaged(const FolderHandle& folder, const StagedNames& names, bool sync) {
    const std::vector<std::string> entries = folderEntries(folder);
    std::set<std::string> unfinished;
    for (const std::string& e : entries) {
        const StagedNames::Parsed p = names.parse(e);
        if (p.kind == StagedNames::Parsed::Marker && !settleMarker(folder, names, e, p, sync))
            unfinished.insert(p.token);
    }
    // What is left of the kind's names is spent: temporaries of sets that
    // never committed, old versions swapped out by finished ones, finished
    // markers. Directories of such names are not ours and stay.
    bool removed = false;
    for (const std::string& e : entries) {
        const StagedNames::Parsed p = names.parse(e);
        if (p.kind == StagedNames::Parsed::Other || unfinished.count(p.token) != 0) continue;
        removed = removeEntry(folder, e) || removed;
    }
    if (removed && sync) syncFolder(folder);
    return unfinished.empty();
}

// ---- Name locks ---------------------------------------------------------------------

namespace {

// Opens (or makes) the lock file and makes it known to the interruption
// handler in one step no signal on this thread can split; a handler on
// another thread waits for it (see CreatingGuard).
int openLockFile(const FolderHandle& folder, const std::string& lockFile, int& slot) {
    sigset_t interrupts, before;
    sigemptyset(&interrupts);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, sig);
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    int fd = -1;
    {
        CreatingGuard creating;
        // O_NONBLOCK: a pipe planted at the name must not make us wait.
        fd = openat(FileHandles::fd(folder), lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0) slot = takeSlot(kLockFile, FileHandles::fd(folder), lockFile, fd);
    }
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return fd;
}

}  // namespace

bool lockName(const FolderHandle& folder, const std::string& lockFile, NameLock& lock, std::string& why) {
    unlockName(lock);
    for (int attempt = 0; attempt < 64; ++attempt) {
        errno = 0;
        int slot = -1;
        const int fd = openLockFile(folder, lockFile, slot);
        if (fd < 0) {
            if (errno == ELOOP && removeEntry(folder, lockFile)) continue;  // a planted link: never followed
            why = lockFile + ": cannot be made: " + lastFailure();
            return false;
        }
        auto giveUp = [&] {
            freeSlot(slot);
            close(fd);
        };
        struct stat mine;
        if (fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
            giveUp();
            why = lockFile + ": not a lock file";
            return false;
        }
        bool locked = true;
        while (flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // A file system without locks (some network mounts) writes
            // unlocked rather than not at all.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
                locked = false;
                break;
            }
            why = lockFile + ": cannot be locked: " + lastFailure();
            giveUp();
            return false;
        }
        // The holder before us may have removed the file as it let go: then
        // the lock is on a file nobody else will find, and we start again.
        struct stat there;
        if (locked && (fstatat(FileHandles::fd(folder), lockFile.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                       there.st_ino != mine.st_ino || there.st_dev != mine.st_dev)) {
            giveUp();
            continue;
        }
        if (!locked) freeSlot(slot);  // the file is not ours to remove
        lock.fd = fd;
        lock.folderFd = locked ? FileHandles::fd(folder) : -1;
        lock.file = lockFile;
        lock.slot = slot;
        return true;
    }
    why = lockFile + ": cannot be locked";
    return false;
}

void unlockName(NameLock& lock) {
    if (lock.fd < 0) return;
    if (lock.folderFd >= 0) unlinkat(lock.folderFd, lock.file.c_str(), 0);
    freeSlot(lock.slot);
    close(lock.fd);  // also lets go of the lock
    lock = NameLock{};
}

// ---- Interruptions ------------------------------------------------------------------

namespace {

struct LinuxDirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Removes every entry of folderFd whose name starts with prefix, with
// calls a signal handler may make.
void removeByPrefix(int folderFd, const char* prefix) {
    const size_t length = std::strlen(prefix);
    const int dir = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char buffer[8192];
    for (int pass = 0; pass < 8; ++pass) {
        bool removed = false;
        lseek(dir, 0, SEEK_SET);
        for (;;) {
            const long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* e = reinterpret_cast<const LinuxDirent64*>(buffer + at);
                if (std::strncmp(e->name, prefix, length) == 0 && unlinkat(folderFd, e->name, 0) == 0)
                    removed = true;
                at += e->reclen;
            }
        }
        if (!removed) break;
    }
    close(dir);
}

[[noreturn]] void endNow(int sig) {
    g_ending.store(1);
    // Let threads that are making a temporary see the end and take it back.
    for (int i = 0; i < 200 && g_creating.load() > 0; ++i) {
        const timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
    }
    for (Slot& s : g_slots)
        if (s.kind.load() == kPrefix) removeByPrefix(s.folderFd, s.name);
    // A lock file goes only while we hold it and it is still the one at
    // its name: another export may be waiting on it, or hold a newer one.
    for (Slot& s : g_slots) {
        if (s.kind.load() != kLockFile) continue;
        struct stat mine, there;
        if (flock(s.lockFd, LOCK_EX | LOCK_NB) == 0 && fstat(s.lockFd, &mine) == 0 &&
            fstatat(s.folderFd, s.name, &there, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_ino == there.st_ino &&
            mine.st_dev == there.st_dev)
            unlinkat(s.folderFd, s.name, 0);
    }
    _exit(128 + sig);
}

void onInterrupt(int sig) {
    if (g_holds.load() > 0) {
        g_pending.store(sig);
        return;
    }
    endNow(sig);
}

}  // namespace

void endOnInterrupts() {
    g_installed.store(true);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

CommitHold::CommitHold() { g_holds.fetch_add(1); }

CommitHold::~CommitHold() {
    if (g_holds.fetch_sub(1) == 1) {
        const int sig = g_pending.exchange(0);
        if (sig != 0) endNow(sig);
    }
}
