// HarfBuzz's functions through the dynamic loader.
#include "export/harfbuzz_calls.h"

#include "platform/shared_library.h"

namespace {

struct Loaded {
    HarfBuzzCalls calls;
    std::string error;  // empty when every function was found
};

// The function-local static runs the lambda once, even when threads race here; a failed load is
// kept too and never retried.
const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        void* library = openSharedLibrary("libharfbuzz.so.0", l.error);
        // Every pointer is still null here, and loadHarfBuzz detects failure by the text alone, so
        // l.error must be non-empty.
        if (library == nullptr) return l;
// Only the first missing function is named, since the error is set just while empty.
#define BFM_HARFBUZZ_LOAD(name)                                                              \
    l.calls.name = reinterpret_cast<decltype(&::name)>(sharedLibrarySymbol(library, #name)); \
    if (l.calls.name == nullptr && l.error.empty()) l.error = "libharfbuzz.so.0: no " #name;
        BFM_HARFBUZZ_CALLS(BFM_HARFBUZZ_LOAD)
#undef BFM_HARFBUZZ_LOAD
        return l;
    }();
    return once;
}

}  // namespace

const HarfBuzzCalls* loadHarfBuzz(std::string& error) {
    const Loaded& l = loaded();
    if (!l.error.empty()) {
        error = l.error;
        return nullptr;
    }
    return &l.calls;
}

// Does not check the error: after a failed load, entries can be null.
const HarfBuzzCalls& harfBuzz() { return loaded().calls; }
