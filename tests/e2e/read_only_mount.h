// A folder on a read-only file system for the maker's failed writes, made in
// a mount namespace of the test's own so that nothing outside sees it.
#pragma once
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace maker_script {

// Mounts an empty read-only tmpfs over where; false when this process may
// not (no right to make a mount namespace, not even in a user namespace).
inline bool mountReadOnly(const std::string& where) {
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the right to make one, a user namespace gives it.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeWholeFile("/proc/self/setgroups", "deny");
        if (!writeWholeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeWholeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", where.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
}

// Unmounts on leaving the scope.
struct Unmount {
    std::string where;
    ~Unmount() { umount(where.c_str()); }
};

}  // namespace maker_script
