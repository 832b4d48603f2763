#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

bool changeDirectory(const std::string& path) {
    // chdir changes nothing when it fails.
    return usablePath(path) && chdir(path.c_str()) == 0;
}

bool makeDirectory(const std::string& path) {
    return usablePath(path) && mkdir(path.c_str(), 0777) == 0;
}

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
    out.clear();
    if (!usablePath(path)) return false;
    // Only regular files are whole files: a pipe would block and a device
    // such as /dev/zero would never end.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return false;
    }
    std::string data;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        data.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    if (ok) out.swap(data);
    return ok;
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
