#include "platform/files.h"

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

// A path with a NUL byte would name a shorter path than the caller meant.
// Fills *why (when given) from the system's error number; always false.
bool failed(FileFailure* why, int error) {
    if (why == nullptr) return false;
    switch (error) {
    case 0: why->kind = FileFailure::Unknown; break;
    case ENOENT: why->kind = FileFailure::Missing; break;
    case EEXIST: why->kind = FileFailure::Exists; break;
    case ENOTDIR: why->kind = FileFailure::NotAFolder; break;
    case ENAMETOOLONG: why->kind = FileFailure::NameTooLong; break;
    default: why->kind = FileFailure::Other; break;
    }
    why->text = error != 0 ? std::strerror(error) : "";
    return false;
}

bool usablePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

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

bool fileReadable(const std::string& path) {
    if (!usablePath(path)) return false;
    // Without O_NONBLOCK opening a named pipe waits for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // Only a regular file counts: a directory opens on Linux too, and a pipe
    // or device would make a reader such as FreeType wait or never end.
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok;
}

bool readWholeFile(const std::string& path, std::string& out) {
    return readFileAtMost(path, SIZE_MAX, out);
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    if (!usablePath(path)) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    const bool closed = close(fd) == 0;
    return written && closed;
}

bool renameFile(const std::string& from, const std::string& to) {
    return usablePath(from) && usablePath(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path) { return usablePath(path) && unlink(path.c_str()) == 0; }

std::string systemName(const std::string& typed) { return utf8FromCp437(typed); }

std::string shownName(const std::string& name) { return cp437FromUtf8(name); }

// ---- Bounded reads -------------------------------------------------------------

namespace {
// Reads the regular file open at fd, at most its size at open and at most
// limit bytes; closes fd.
bool readOpenFile(int fd, size_t limit, std::string& out) {
    out.clear();
    struct stat st;
    // Only regular files are whole files: a pipe would block and a device
    // such as /dev/zero would never end.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > limit || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return false;
    }
    const size_t want = static_cast<size_t>(st.st_size);
    std::string data;
    bool ok = true;
    try {
        data.resize(want);
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::length_error&) {
        ok = false;
    }
    size_t got = 0;
    while (ok && got < want) {
        const ssize_t n = read(fd, data.data() + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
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

bool readFileAtMost(const std::string& path, size_t limit, std::string& out) {
    out.clear();
    if (!usablePath(path)) return false;
    // Without O_NONBLOCK opening a named pipe waits for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 && readOpenFile(fd, limit, out);
}

// ---- Files replaced in one folder ---------------------------------------------

namespace {
// An entry name: one path part, no separator, not "." or "..".
bool usableEntry(const std::string& name) {
    return usablePath(name) && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool writeOrRemember(NewFile& file, const char* data, size_t size) {
    if (file.fd < 0 || file.failed) return false;
    if (!writeAll(file.fd, data, size)) file.failed = true;
    return !file.failed;
}
}  // namespace

bool openFolder(FolderHandle& folder, const std::string& path, bool noLinkAtEnd, bool lock) {
    closeFolder(folder);
    if (!usablePath(path)) return false;
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (noLinkAtEnd) flags |= O_NOFOLLOW;
    const int fd = open(path.c_str(), flags);
    if (fd < 0) return false;
    if (lock) {
        // Only lock-aware savers and loaders take it; a file system without
        // locks (some network mounts) saves unlocked rather than not at all.
        while (flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) break;
            close(fd);
            return false;
        }
    }
    folder.fd = fd;
    return true;
}

void closeFolder(FolderHandle& folder) {
    if (folder.fd >= 0) close(folder.fd);  // also lets go of the lock
    folder.fd = -1;
}

std::vector<std::string> folderEntries(const FolderHandle& folder) {
    std::vector<std::string> names;
    if (folder.fd < 0) return names;
    // fdopendir takes over its descriptor: give it a copy reading from the start.
    const int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (folder.fd < 0 || !usableEntry(name) || fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return e;
    e.exists = true;
    e.regularFile = S_ISREG(st.st_mode);
    e.directory = S_ISDIR(st.st_mode);
    e.fileId = static_cast<uint64_t>(st.st_ino);
    return e;
}

bool createNewFile(const FolderHandle& folder, const std::string& name, NewFile& file) {
    file = NewFile{};
    if (folder.fd < 0 || !usableEntry(name)) return false;
    // O_EXCL with O_CREAT never follows a link at the name, dangling or not.
    const int fd = openat(folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        unlinkat(folder.fd, name.c_str(), 0);
        return false;
    }
    file.fd = fd;
    file.fileId = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool openFileForWriting(const std::string& path, NewFile& file) {
    file = NewFile{};
    if (!usablePath(path)) return false;
    file.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return file.fd >= 0;
}

bool writeNewFile(NewFile& file, const void* data, size_t size) {
    return writeOrRemember(file, static_cast<const char*>(data), size);
}

bool writeNewFilePieces(NewFile& file, const FilePiece* pieces, size_t count) {
    if (file.fd < 0 || file.failed) return false;
    iovec batch[64];
    while (count > 0) {
        const size_t n = std::min<size_t>(count, 64);
        for (size_t i = 0; i < n; ++i) batch[i] = {const_cast<void*>(pieces[i].data), pieces[i].size};
        // A short write stops inside some piece: go on from there.
        iovec* next = batch;
        size_t left = n;
        while (left > 0) {
            const ssize_t written = writev(file.fd, next, static_cast<int>(left));
            if (written < 0) {
                if (errno == EINTR) continue;
                file.failed = true;
                return false;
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
    if (file.fd < 0) return false;
    bool ok = !file.failed;
    if (ok && sync) {
        while (fsync(file.fd) != 0) {
            if (errno == EINTR) continue;
            // A file system that cannot sync (EINVAL) still holds the data.
            if (errno != EINVAL) ok = false;
            break;
        }
    }
    if (close(file.fd) != 0) ok = false;
    file.fd = -1;
    file.failed = !ok;
    return ok;
}

bool moveEntry(const FolderHandle& folder, const std::string& from, const std::string& to,
               bool& exchanged) {
    exchanged = false;
    if (folder.fd < 0 || !usableEntry(from) || !usableEntry(to)) return false;
    if (renameat2(folder.fd, from.c_str(), folder.fd, to.c_str(), RENAME_EXCHANGE) == 0) {
        exchanged = true;
        return true;
    }
    // ENOENT: to does not exist yet; EINVAL, ENOSYS: no swapping here.
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    return renameat(folder.fd, from.c_str(), folder.fd, to.c_str()) == 0;
}

bool renameEntry(const FolderHandle& folder, const std::string& from, const std::string& to) {
    return folder.fd >= 0 && usableEntry(from) && usableEntry(to) &&
           renameat(folder.fd, from.c_str(), folder.fd, to.c_str()) == 0;
}

bool swapEntries(const FolderHandle& folder, const std::string& a, const std::string& b) {
    return folder.fd >= 0 && usableEntry(a) && usableEntry(b) &&
           renameat2(folder.fd, a.c_str(), folder.fd, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool removeEntry(const FolderHandle& folder, const std::string& name) {
    return folder.fd >= 0 && usableEntry(name) && unlinkat(folder.fd, name.c_str(), 0) == 0;
}

bool syncFolder(const FolderHandle& folder) {
    if (folder.fd < 0) return false;
    while (fsync(folder.fd) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL;  // nothing to sync on this file system
    }
    return true;
}

bool readFolderFile(const FolderHandle& folder, const std::string& name, size_t limit,
                    std::string& out) {
    out.clear();
    if (folder.fd < 0 || !usableEntry(name)) return false;
    const int fd = openat(folder.fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 && readOpenFile(fd, limit, out);
}
