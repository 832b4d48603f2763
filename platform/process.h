// What the running program knows about itself and its surroundings.
#pragma once
#include <string>

std::string programFolder();
// The absolute path of the folder holding the running program's file
// (symbolic links resolved), without a trailing "/"; "" when the system
// cannot tell.

bool stderrIsTerminal();
// Whether the standard error stream goes to a terminal (rather than a file,
// a pipe, or nothing).

void boundMallocArenas(int arenas);
// Lets malloc keep at most that many arenas. Each reserves 64 MB of address
// space, and one per thread on a machine of many cores exhausts a limit
// such as ulimit -v 1000000 before the work needs the memory.
