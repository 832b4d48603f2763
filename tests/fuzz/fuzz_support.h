// Shared by the fuzz targets: a reader over the fuzz input, a private
// temporary folder that is the working directory for the whole run, and a
// small headless screen.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/backend_script.h"
#include "platform/files.h"
#include "platform/screen.h"

// Takes bytes from the front of the input; past the end everything reads 0.
struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    FuzzBytes(const uint8_t* d, size_t n) : data(d), size(n) {}
    uint8_t u8() { return pos < size ? data[pos++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() { return u16() | (uint32_t{u16()} << 16); }
    std::string take(size_t n) {
        n = n < size - pos ? n : size - pos;
        std::string out(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return out;
    }
    std::string rest() { return take(size - pos); }
    bool empty() const { return pos >= size; }
};

// Every file a target writes goes below this folder, which becomes the
// working directory on first use and is removed when the process exits.
// Crash files are kept apart by run.sh's -artifact_prefix.
inline const std::filesystem::path& fuzzFolder() {
    // Kept on the heap for good: the exit handler below runs after static
    // destructors would have freed it.
    static const std::filesystem::path* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "bfm-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::filesystem::current_path(pattern);
        auto* p = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::current_path(fuzzFolder().parent_path(), ec);
            std::filesystem::remove_all(fuzzFolder(), ec);
        });
        return p;
    }();
    return *folder;
}

// Starts each input from an empty working folder.
inline void emptyFuzzFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fuzzFolder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

inline bool writeFuzzFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// One headless screen for the process; the targets draw without polling.
inline Image* fuzzScreen() {
    static ScriptBackend* backend = new ScriptBackend;  // lives as long as the screen
    static bool open = openScreen(64, 40, backend);
    return open ? screen() : nullptr;
}

// Aborts with a message: libFuzzer reports it as a crash with this input.
#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)
