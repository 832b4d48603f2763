// The file system for the programs: files, folders and their entries on
// POSIX calls (see files.h).
//
// Sections: entry attributes and failure causes (failedWith, failureText);
// the current and home folders, making and listing folders; whole files
// (readable, size, resolved path, read, write, rename, remove); bounded
// reads; files replaced in one folder (folder handles, their entries, new
// files written in pieces, renames, swaps, removals, syncing).
#include "platform/files.h"

#include <limits.h>
#include <stdlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <stdio.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/codepage437.h"
#include "platform/file_handles.h"

namespace {
// Attributes of one entry of the current directory. stat follows symbolic
// links, so a link to a directory counts as a directory; a dangling link is
// neither file nor directory and counts as system.
int32_t entryAttributes(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0 && lstat(name, &st) != 0) return kAttrSystem;
    int32_t attrs = 0;
    if (S_ISDIR(st.st_mode))
        attrs = kAttrDirectory;
    else if (S_ISREG(st.st_mode))
        attrs = kAttrArchive;
    else
        attrs = kAttrSystem;
    if (name[0] == '.') attrs |= kAttrHidden;
    return attrs;
}

bool failed(FileFailure* why, int error) { return failedWith(why, error); }

bool failedAs(FileFailure* why, FileFailure::Kind kind, const char* text) {
    if (why != nullptr) *why = FileFailure{kind, text};
    return false;
}

// A path with a NUL byte would name a shorter path than the caller meant.
bool usablePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

// False with errno set when a write fails.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool failedWith(FileFailure* why, int error) {
    if (why == nullptr) return false;
    switch (error) {
    case 0: why->kind = FileFailure::Unknown; break;
    case ENOENT: why->kind = FileFailure::Missing; break;
    case EEXIST: why->kind = FileFailure::Exists; break;
    case ENOTDIR: why->kind = FileFailure::NotAFolder; break;
    case ENAMETOOLONG: why->kind = FileFailure::NameTooLong; break;
    case EISDIR: why->kind = FileFailure::Folder; break;
    case ENOMEM: why->kind = FileFailure::OutOfMemory; break;
    default: why->kind = FileFailure::Other; break;
    }
    why->text = error != 0 ? std::strerror(error) : "";
    return false;
}

std::string failureText(const FileFailure& why) {
    if (!why.text.empty()) return why.text;
    switch (why.kind) {
    case FileFailure::Folder: return "is a folder, not a file";
    case FileFailure::NotAFile: return "not a regular file";
    case FileFailure::TooLarge: return "too large";
    case FileFailure::OutOfMemory: return "not enough memory";
    default: return "failed";
    }
}

std::string currentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (size_t{1} << 20)) return "";
        buffer.resize(buffer.size() * 2);
    }
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}

std::string expandHome(const std::string& name) {
    if (name.empty() || name[0] != '~' || (name.size() > 1 && name[1] != '/')) return name;
    const std::string home = homeDirectory();
    if (home.empty()) return name;
    return home + name.substr(1);
}

bool changeDirectory(const std::string& path, FileFailure* why) {
    // chdir changes nothing when it fails.
    if (!usablePath(path)) return failed(why, 0);
    return chdir(path.c_str()) == 0 || failed(why, errno);
}

bool makeDirectory(const std::string& path, FileFailure* why) {
    if (!usablePath(path)) return failed(why, 0);
    return mkdir(path.c_str(), 0777) == 0 || failed(why, errno);
}

bool removeEmptyDirectory(const std::string& path) { return usablePath(path) && rmdir(path.c_str()) == 0; }

std::vector<std::string> listDirectory(const std::string& pattern, int32_t mask) {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (dir == nullptr) return names;
    const int32_t allowed = mask | ((mask & kAttrDirectory) ? 0 : kAttrArchive);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name == "." || name == "..") continue;
        if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
        if ((entryAttributes(name.c_str()) & ~allowed) != 0) continue;
        names.push_back(name);
    }
    closedir(dir);
    // The kernel's order is arbitrary; std::string compares bytes as unsigned.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Why an open file is not one to read whole: a folder or anything but a
// regular file (a pipe would block, a device never end). True for a
// regular file.
bool regularOrWhy(int fd, FileFailure* why) {
    struct stat st;
    if (fstat(fd, &st) != 0) return failed(why, errno);
    if (S_ISDIR(st.st_mode)) return failedAs(why, FileFailure::Folder, "");
    if (!S_ISREG(st.st_mode)) return failedAs(why, FileFailure::NotAFile, "");
    return true;
}
}  // namespace

bool fileReadable(const std::string& path, FileFailure* why) {
    if (!usablePath(path)) return failed(why, 0);
    // Without O_NONBLOCK opening a named pipe waits for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed(why, errno);
    // Only a regular file counts: a directory opens on Linux too, and a pipe
    // or device would make a reader such as FreeType wait or never end.
    const bool ok = regularOrWhy(fd, why);
    close(fd);
    return ok;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return usablePath(path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileSize(const std::string& path, uint64_t& bytes) {
    struct stat st;
    if (!usablePath(path) || stat(path.c_str(), &st) != 0 || st.st_size < 0) return false;
    bytes = static_cast<uint64_t>(st.st_size);
    return true;
}

std::string resolvedPath(const std::string& path) {
    if (!usablePath(path)) return "";
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string out = real;
    std::free(real);
    if (name.empty() || name == ".") return out;
    if (name == "..") {
        const size_t up = out.rfind('/');
        return up == 0 || up == std::string::npos ? "/" : out.substr(0, up);
    }
    return (out == "/" ? "" : out) + "/" + name;
}

bool readWholeFile(const std::string& path, std::string& out, FileFailure* why) {
    return readFileAtMost(path, SIZE_MAX, out, why);
}

bool writeWholeFile(const std::string& path, const std::string& bytes, FileFailure* why) {
    if (!usablePath(path)) return failed(why, 0);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failed(why, errno);
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written) return failed(why, writeError);
    return closed || failed(why, errno);
}

bool renameFile(const std::string& from, const std::string& to, FileFailure* why) {
    if (!usablePath(from) || !usablePath(to)) return failed(why, 0);
    return std::rename(from.c_str(), to.c_str()) == 0 || failed(why, errno);
}

bool removeFile(const std::string& path, FileFailure* why) {
    if (!usablePath(path)) return failed(why, 0);
    return unlink(path.c_str()) == 0 || failed(why, errno);
}

std::string systemName(const std::string& typed) { return utf8FromCp437(typed); }

std::string shownName(const std::string& name) { return cp437FromUtf8(name); }

// ---- Bounded reads -------------------------------------------------------------

namespace {
// Reads the regular file open at fd, at most its size at open and at most
// limit bytes; closes fd.
bool readOpenFile(int fd, size_t limit, std::string& out, FileFailure* why) {
    out.clear();
    struct stat st;
    // Only regular files are whole files: a pipe would block and a device
    // such as /dev/zero would never end.
    bool ok = regularOrWhy(fd, why) && fstat(fd, &st) == 0;
    if (ok && (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit))
        ok = failedAs(why, FileFailure::TooLarge, "");
    if (ok && fcntl(fd, F_SETFL, 0) != 0) ok = failed(why, errno);
    if (!ok) {
        close(fd);
        return false;
    }
    const size_t want = static_cast<size_t>(st.st_size);
    std::string data;
    try {
        data.resize(want);
    } catch (const std::bad_alloc&) {
        ok = failedAs(why, FileFailure::OutOfMemory, "");
    } catch (const std::length_error&) {
        ok = failedAs(why, FileFailure::OutOfMemory, "");
    }
    size_t got = 0;
    while (ok && got < want) {
        const ssize_t n = read(fd, data.data() + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = failed(why, errno);
        } else if (n == 0) {
            break;  // the file shrank since it was opened
        } else {
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (!ok) return false;
    data.resize(got);
    out.swap(data);
    return true;
}
}  // namespace

bool readFileAtMost(const std::string& path, size_t limit, std::string& out, FileFailure* why) {
    out.clear();
    if (!usablePath(path)) return failed(why, 0);
    // Without O_NONBLOCK opening a named pipe waits for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed(why, errno);
    return readOpenFile(fd, limit, out, why);
}

// ---- Files replaced in one folder ---------------------------------------------

namespace {
// An entry name: one path part, no separator, not "." or "..".
bool usableEntry(const std::string& name) {
    return usablePath(name) && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

namespace {
using H = FileHandles;

bool writeOrRemember(NewFile& file, const char* data, size_t size) {
    if (H::fd(file) < 0 || H::failed(file)) return false;
    return writeAll(H::fd(file), data, size) || H::fail(file, errno);
}
}  // namespace

bool openFolder(FolderHandle& folder, const std::string& path, bool noLinkAtEnd, bool lock, FileFailure* why) {
    closeFolder(folder);
    if (!usablePath(path)) return failed(why, 0);
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (noLinkAtEnd) flags |= O_NOFOLLOW;
    const int fd = open(path.c_str(), flags);
    if (fd < 0) return failed(why, errno);
    if (lock) {
        // Only lock-aware savers and loaders take it; a file system without
        // locks (some network mounts) saves unlocked rather than not at all.
        while (flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) break;
            const int error = errno;
            close(fd);
            return failed(why, error);
        }
    }
    H::fd(folder) = fd;
    return true;
}

void closeFolder(FolderHandle& folder) {
    if (H::fd(folder) >= 0) close(H::fd(folder));  // also lets go of the lock
    H::fd(folder) = -1;
}

std::vector<std::string> folderEntries(const FolderHandle& folder) {
    std::vector<std::string> names;
    if (H::fd(folder) < 0) return names;
    // fdopendir takes over its descriptor: give it a copy reading from the start.
    const int fd = openat(H::fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name == "." || name == "..") continue;
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

FolderEntry folderEntry(const FolderHandle& folder, const std::string& name) {
    FolderEntry e;
    struct stat st;
    const int dir = H::fd(folder);
    if (dir < 0 || !usableEntry(name) || fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return e;
    e.exists = true;
    e.regularFile = S_ISREG(st.st_mode);
    e.directory = S_ISDIR(st.st_mode);
    e.fileId = static_cast<uint64_t>(st.st_ino);
    return e;
}

bool FileHandles::fail(NewFile& file, int error) {
    if (!file.failed_) failedWith(&file.failure_, error);
    file.failed_ = true;
    return false;
}

bool createNewFile(const FolderHandle& folder, const std::string& name, NewFile& file, FileFailure* why) {
    file = NewFile{};
    const int dir = H::fd(folder);
    if (dir < 0 || !usableEntry(name)) return failed(why, 0);
    // O_EXCL with O_CREAT never follows a link at the name, dangling or not.
    const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return failed(why, errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        unlinkat(dir, name.c_str(), 0);
        return failed(why, error);
    }
    H::open(file, fd, static_cast<uint64_t>(st.st_ino));
    return true;
}

bool openFileForWriting(const std::string& path, NewFile& file, FileFailure* why) {
    file = NewFile{};
    if (!usablePath(path)) return failed(why, 0);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failed(why, errno);
    H::open(file, fd, 0);
    return true;
}

bool writeNewFile(NewFile& file, const void* data, size_t size) {
    return writeOrRemember(file, static_cast<const char*>(data), size);
}

bool writeNewFilePieces(NewFile& file, const FilePiece* pieces, size_t count) {
    if (H::fd(file) < 0 || H::failed(file)) return false;
    iovec batch[64];
    while (count > 0) {
        const size_t n = std::min<size_t>(count, 64);
        for (size_t i = 0; i < n; ++i) batch[i] = {const_cast<void*>(pieces[i].data), pieces[i].size};
        // A short write stops inside some piece: go on from there.
        iovec* next = batch;
        size_t left = n;
        while (left > 0) {
            const ssize_t written = writev(H::fd(file), next, static_cast<int>(left));
            if (written < 0) {
                if (errno == EINTR) continue;
                return H::fail(file, errno);
            }
            size_t done = static_cast<size_t>(written);
            while (left > 0 && done >= next->iov_len) {
                done -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<char*>(next->iov_base) + done;
                next->iov_len -= done;
            }
        }
        pieces += n;
        count -= n;
    }
    return true;
}

bool finishNewFile(NewFile& file, bool sync) {
    const int fd = H::fd(file);
    if (fd < 0) return false;
    if (!H::failed(file) && sync) {
        while (fsync(fd) != 0) {
            if (errno == EINTR) continue;
            // A file system that cannot sync (EINVAL) still holds the data.
            if (errno != EINVAL) H::fail(file, errno);
            break;
        }
    }
    if (close(fd) != 0) H::fail(file, errno);
    const bool ok = !H::failed(file);
    H::closed(file, ok);
    return ok;
}

bool moveEntry(const FolderHandle& folder, const std::string& from, const std::string& to, bool& exchanged,
               FileFailure* why) {
    exchanged = false;
    const int dir = H::fd(folder);
    if (dir < 0 || !usableEntry(from) || !usableEntry(to)) return failed(why, 0);
    if (renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_EXCHANGE) == 0) {
        exchanged = true;
        return true;
    }
    // ENOENT: to does not exist yet; EINVAL, ENOSYS: no swapping here.
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return failed(why, errno);
    return renameat(dir, from.c_str(), dir, to.c_str()) == 0 || failed(why, errno);
}

bool renameEntry(const FolderHandle& folder, const std::string& from, const std::string& to, FileFailure* why) {
    const int dir = H::fd(folder);
    if (dir < 0 || !usableEntry(from) || !usableEntry(to)) return failed(why, 0);
    return renameat(dir, from.c_str(), dir, to.c_str()) == 0 || failed(why, errno);
}

bool swapEntries(const FolderHandle& folder, const std::string& a, const std::string& b, FileFailure* why) {
    const int dir = H::fd(folder);
    if (dir < 0 || !usableEntry(a) || !usableEntry(b)) return failed(why, 0);
    return renameat2(dir, a.c_str(), dir, b.c_str(), RENAME_EXCHANGE) == 0 || failed(why, errno);
}

bool removeEntry(const FolderHandle& folder, const std::string& name, FileFailure* why) {
    const int dir = H::fd(folder);
    if (dir < 0 || !usableEntry(name)) return failed(why, 0);
    return unlinkat(dir, name.c_str(), 0) == 0 || failed(why, errno);
}

bool syncFolder(const FolderHandle& folder, FileFailure* why) {
    const int dir = H::fd(folder);
    if (dir < 0) return failed(why, 0);
    while (fsync(dir) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL || failed(why, errno);  // EINVAL: nothing to sync on this file system
    }
    return true;
}

bool readFolderFile(const FolderHandle& folder, const std::string& name, size_t limit, std::string& out,
                    FileFailure* why) {
    out.clear();
    const int dir = H::fd(folder);
    if (dir < 0 || !usableEntry(name)) return failed(why, 0);
    const int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed(why, errno);
    return readOpenFile(fd, limit, out, why);
}
