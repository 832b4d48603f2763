// Facts about font files read through FreeType, and --list-faces.
#include "export/font_facts.h"

#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>

#include "platform/files.h"

// Reads a font's facts through FreeType and turns them into the --list-faces text. A FaceHandle
// opens one face and owns it; the other functions query a face opened that way or by a caller and
// return plain copies, so their results outlive it. listFaces drives the rest: it opens the faces
// one after another, asks each for its axes, strikes and tables, and appends a block of lines.
// Faces must be closed before their library, which is why the handles live in scopes inside the
// library's own span.
FaceHandle::FaceHandle(FT_Library lib, const std::string& path, const std::string& bytes, int64_t index) {
    const FT_Long i = static_cast<FT_Long>(index);
    const FT_Error e = bytes.empty() ? FT_New_Face(lib, path.c_str(), i, &face)
                                     : FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                                          static_cast<FT_Long>(bytes.size()), i, &face);
    // A null face is the one sign of failure, since the error code is dropped; callers test it and
    // the destructor relies on it.
    if (e != 0) face = nullptr;
}

FaceHandle::~FaceHandle() {
    if (face != nullptr) FT_Done_Face(face);
}

namespace {

std::string tagText(FT_ULong tag) {
    std::string s(4, ' ');
    // The first letter sits in the top byte: k = 0 shifts by 24 and k = 3 by 0, so 0x77676874
    // gives "wght".
    for (int k = 0; k < 4; ++k) s[static_cast<size_t>(k)] = static_cast<char>((tag >> (24 - 8 * k)) & 0xFF);
    return s;
}

std::string shown(FT_Fixed v) {
    char buf[32];
    // 16.16 to decimal: 26214400 / 65536 prints as "400". %g drops trailing zeros, so whole values
    // show no dot.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v) / 65536.0);
    return buf;
}

}  // namespace

FontAxes fontAxes(FT_Library lib, FT_Face face) {
    FontAxes out;
    if (!FT_HAS_MULTIPLE_MASTERS(face)) return out;
    FT_MM_Var* mm = nullptr;
    // FreeType allocates mm, and every path past this line must reach FT_Done_MM_Var with the same
    // library. The axis names are copied into strings before that.
    if (FT_Get_MM_Var(face, &mm) != 0 || mm == nullptr) return out;
    for (FT_UInt a = 0; a < mm->num_axis; ++a) {
        const FT_Var_Axis& axis = mm->axis[a];
        out.axes.push_back(FontAxis{tagText(axis.tag), axis.name != nullptr ? axis.name : "", axis.minimum,
                                    axis.def, axis.maximum});
    }
    // Some FreeType versions hand negative instance coordinates back as
    // unsigned 32-bit values: the low 32 bits are the 16.16 value.
    for (FT_UInt n = 0; n < mm->num_namedstyles; ++n) {
        std::vector<FT_Fixed> coords;
        // Going through int32_t brings the sign back where FT_Fixed is 64 bits wide: 0xFFF40000
        // becomes -786432, which is -12.0, rather than a large positive number.
        for (FT_UInt a = 0; a < mm->num_axis; ++a)
            coords.push_back(static_cast<FT_Fixed>(static_cast<int32_t>(static_cast<uint32_t>(mm->namedstyle[n].coords[a]))));
        out.instances.push_back(std::move(coords));
    }
    FT_Done_MM_Var(lib, mm);
    return out;
}

std::vector<std::string> instanceNames(FT_Library lib, const std::string& path, const std::string& bytes,
                                       int32_t face, const FontAxes& axes) {
    std::vector<std::string> names;
    for (size_t n = 0; n < axes.instances.size(); ++n) {
        // FreeType counts named instances from 1 above the low 16 bits, 0 there meaning none. For
        // face 0 and n = 2 the index is 3 << 16 = 196608. Each handle closes at the end of its
        // turn, after the name has been copied.
        FaceHandle h(lib, path, bytes, static_cast<int64_t>(face) | static_cast<int64_t>(n + 1) << 16);
        // An instance that cannot be opened or has no name still gets an entry, so names[n] keeps
        // matching axes.instances[n].
        names.push_back(h.face != nullptr && h.face->style_name != nullptr ? h.face->style_name
                                                                            : "instance " + std::to_string(n + 1));
    }
    return names;
}

bool hasTable(FT_Face face, const char tag[4]) {
    const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    FT_ULong length = 0;
    // With a null buffer and length 0 FreeType only reports the table's size and loads nothing. A
    // font that is not SFNT gives an error here and so counts as lacking the table; an empty table
    // does too.
    return FT_Load_Sfnt_Table(face, t, 0, nullptr, &length) == 0 && length > 0;
}

bool hasColourGlyphs(FT_Face face) {
    return FT_HAS_COLOR(face) || hasTable(face, "COLR") || hasTable(face, "CBDT") || hasTable(face, "sbix");
}

std::vector<int32_t> strikeSizes(FT_Face face) {
    std::vector<int32_t> sizes;
    for (FT_Int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Bitmap_Size& s = face->available_sizes[i];
        // y_ppem is in 26.6, so adding 32 (half a pixel) before the shift rounds to the nearest:
        // 1300 gives 1332 >> 6 = 20. A strike without y_ppem falls back to its height.
        sizes.push_back(static_cast<int32_t>(s.y_ppem != 0 ? (s.y_ppem + 32) >> 6 : s.height));
    }
    // unique drops only neighbours, so the sort must come first. listFaces also needs the sizes
    // distinct, as it finds the last one by value.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

bool listFaces(const std::string& path, std::string& text, std::string& error) {
    if (!fileReadable(path)) {  // FreeType would wait on a pipe
        error = path + ": not a readable regular file";
        return false;
    }
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    text.clear();
    // The number of faces is known only once a face is open, so the loop starts with one turn and
    // face 0 raises the count: a collection of three then runs f = 0, 1, 2.
    long count = 1;
    for (long f = 0; f < count; ++f) {
        FaceHandle h(lib, path, "", f);
        if (h.face == nullptr) {
            // Failing on face 0 condemns the file, while a later face that fails gets a line of
            // its own and the listing goes on. h holds null here, so its destructor does nothing
            // after the library is gone.
            if (f == 0) {
                error = path + ": not a font file FreeType can read";
                FT_Done_FreeType(lib);
                return false;
            }
            text += "face " + std::to_string(f) + ": FreeType cannot open it\n";
            continue;
        }
        FT_Face face = h.face;
        count = face->num_faces;
        text += "face " + std::to_string(f) + ": " + (face->family_name ? face->family_name : "") + ", " +
                (face->style_name ? face->style_name : "") + "\n";
        const FontAxes axes = fontAxes(lib, face);
        if (!axes.axes.empty()) {
            std::string line = "  axes:";
            for (const FontAxis& a : axes.axes) {
                line += " " + a.tag + " " + shown(a.min) + ".." + shown(a.max) + " (default " + shown(a.def) + ")";
                // Compares addresses, not values, so the comma is left out after the last axis
                // only; this needs a to be a reference into axes.axes.
                if (&a != &axes.axes.back()) line += ",";
            }
            text += line + "\n";
            std::string names;
            for (const std::string& n : instanceNames(lib, path, "", static_cast<int32_t>(f), axes)) {
                names += (names.empty() ? " " : ", ") + n;
            }
            text += "  instances:" + (names.empty() ? std::string(" none") : names) + "\n";
        }
        const std::vector<int32_t> strikes = strikeSizes(face);
        if (!strikes.empty()) {
            std::string line = "  bitmap strikes:";
            // The last strike is recognised by its value, which works because strikeSizes returns
            // no duplicates: sizes 20 and 32 print " 20, 32 px".
            for (int32_t s : strikes) line += " " + std::to_string(s) + (s == strikes.back() ? " px" : ",");
            text += line + "\n";
        }
        text += "  glyphs: " + std::to_string(face->num_glyphs) + "\n";
        text += std::string("  scalable: ") + (FT_IS_SCALABLE(face) ? "yes" : "no") + "\n";
        text += std::string("  colour: ") + (hasColourGlyphs(face) ? "yes" : "no") + "\n";
        const bool gpos = hasTable(face, "GPOS"), kern = hasTable(face, "kern");
        text += std::string("  kerning: ") +
                (gpos && kern ? "GPOS and kern" : gpos ? "GPOS" : kern ? "kern" : "no") + "\n";
        const bool instructions = hasTable(face, "fpgm") || hasTable(face, "prep");
        // Tags are four bytes long, hence the space that ends "CFF ". These tables matter only
        // when neither fpgm nor prep is found.
        const bool cff = hasTable(face, "CFF ") || hasTable(face, "CFF2");
        text += std::string("  hinting: ") +
                (instructions ? "TrueType instructions" : cff ? "CFF hints" : "none (auto-hinted)") + "\n";
    }
    FT_Done_FreeType(lib);
    return true;
}
