// Inside the platform layer only: the system's handles behind FolderHandle
// and NewFile, and causes from the system's error numbers.
#pragma once
#include "platform/files.h"

// The handles' fields, through the one friend they have.
struct FileHandles {
    static int& fd(FolderHandle& folder) { return folder.fd_; }
    static int fd(const FolderHandle& folder) { return folder.fd_; }
    static int fd(const NewFile& file) { return file.fd_; }
    // file as newly opened at fd.
    static void open(NewFile& file, int fd, uint64_t id) {
        file = NewFile{};
        file.fd_ = fd;
        file.fileId_ = id;
    }
    // Remembers the first failure, from an error number; false.
    static bool fail(NewFile& file, int error);
    static bool failed(const NewFile& file) { return file.failed_; }
    static void closed(NewFile& file, bool ok) {
        file.fd_ = -1;
        file.failed_ = !ok;
    }
};

bool failedWith(FileFailure* why, int error);
// Fills *why (when given) from the error number; always false, so that a
// failing call can end in `return failedWith(why, errno);`.
