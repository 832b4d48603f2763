// Shared libraries opened while the program runs, for parts that only some
// runs need: a process that never asks for one never loads it, nor the
// libraries it depends on.
#pragma once
#include <string>

void* openSharedLibrary(const char* name, std::string& error);
// Opens the library by its file name as the system's loader finds it
// (libname.so.N), once per process: later calls give the same handle. Null
// with error set ("libname.so.N: cause") when it cannot be loaded.

void* sharedLibrarySymbol(void* library, const char* symbol);
// The address of the symbol in a library from openSharedLibrary, or null.
