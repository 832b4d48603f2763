// One FreeType library for a whole test program and a face that closes
// itself, opened from a file or from bytes kept with it.
#pragma once
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

inline FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

// Owns one face; faces are opened per test so no size or slot state leaks.
// face is null when FreeType cannot open it.
struct Face {
    FT_Face face = nullptr;
    std::string data;  // backing store of memory faces
    explicit Face(const std::string& path) {
        if (FT_New_Face(freetype(), path.c_str(), 0, &face) != 0) face = nullptr;
    }
    Face(const std::string& bytes, bool) : data(bytes) {
        if (FT_New_Memory_Face(freetype(), reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &face) != 0)
            face = nullptr;
    }
    ~Face() {
        if (face) FT_Done_Face(face);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

