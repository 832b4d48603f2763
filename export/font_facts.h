// What a font file holds, read through FreeType: its faces, the axes and
// named instances of a variable font, bitmap strikes, colour, kerning and
// hinting tables; and the text --list-faces prints from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// A face opened from a file (bytes empty) or from bytes that outlive it,
// closed on destruction; face is null when FreeType cannot open it.
struct FaceHandle {
    FaceHandle(FT_Library lib, const std::string& path, const std::string& bytes, int64_t index);
    ~FaceHandle();
    FaceHandle(const FaceHandle&) = delete;
    FaceHandle& operator=(const FaceHandle&) = delete;
    FT_Face face = nullptr;
};

// One axis of a variable font, values in 16.16.
struct FontAxis {
    std::string tag;  // four letters, "wght"
    std::string name; // as the font names it ("Weight")
    FT_Fixed min = 0, def = 0, max = 0;
};

// A face's axes and, per named instance (in the font's order), its design
// coordinates, one per axis. Empty for a font that is not variable.
struct FontAxes {
    std::vector<FontAxis> axes;
    std::vector<std::vector<FT_Fixed>> instances;
};
FontAxes fontAxes(FT_Library lib, FT_Face face);

std::vector<std::string> instanceNames(FT_Library lib, const std::string& path, const std::string& bytes,
                                       int32_t face, const FontAxes& axes);
// The style names of face `face`'s named instances, in the font's order
// (each opened as FreeType's instance index and its style name read).

bool hasTable(FT_Face face, const char tag[4]);
// Whether the face has a table with this tag ("GPOS", "kern"...).

bool hasColourGlyphs(FT_Face face);
// Whether the face has colour glyphs FreeType renders with FT_LOAD_COLOR:
// CBDT/sbix bitmap strikes or COLR layers.

std::vector<int32_t> strikeSizes(FT_Face face);
// The pixel sizes of the face's bitmap strikes (y_ppem rounded), ascending.

bool listFaces(const std::string& path, std::string& text, std::string& error);
// Every face of the file, one block each: its index, family and style, the
// named instances and axes with their ranges, the bitmap strike sizes, the
// glyph count, and whether it has colour, kerning (kern or GPOS) and
// hinting instructions. False with error for a file FreeType cannot read.
