// Setting and clearing inode flags (chattr +i, +a) on a test's files.
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

inline bool setInodeFlag(const std::string& path, int flag, bool on) {
    // Sets or clears flag (FS_IMMUTABLE_FL, FS_APPEND_FL); false where the
    // file system or the user cannot.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}
