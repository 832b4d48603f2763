// Shared libraries through the dynamic loader.
#include "platform/shared_library.h"

#include <dlfcn.h>

void* openSharedLibrary(const char* name, std::string& error) {
    // The loader counts opens of one library and hands back the same handle.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = std::string(name) + ": " + (why != nullptr ? why : "cannot be loaded");
    }
    return handle;
}

void* sharedLibrarySymbol(void* library, const char* symbol) {
    return library != nullptr ? dlsym(library, symbol) : nullptr;
}
