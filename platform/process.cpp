/*
 * Small queries and settings for the running process, answered by Linux and the C library.
 */
#include "platform/process.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

std::string programFolder() {
    std::error_code error;
    // With the error argument, failure is reported rather than thrown.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "";
    return program.parent_path().string();
}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void boundMallocArenas(int arenas) { mallopt(M_ARENA_MAX, arenas); }
