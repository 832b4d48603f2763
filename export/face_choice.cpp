// Faces of collections, named instances and axes of variable fonts, and the
// style that results.
#include "export/face_choice.h"

#include FT_MULTIPLE_MASTERS_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "export/font_facts.h"

namespace {

// Only ASCII A to Z are folded, independent of the locale; bytes of multi-byte UTF-8 characters
// must match exactly.
bool sameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The axis value shown to users: whole numbers without a fraction.
std::string shownValue(double v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros: 650.0 gives "650", 12.5 gives
    // "12.5".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// FreeType's 16.16 fixed point to a plain number: 26214400 is 400.
double fromFixed(FT_Fixed v) { return static_cast<double>(v) / 65536.0; }

// Bold and italic from the axes where the font has them, else from flags.
void styleFromAxes(const FontAxes& axes, const std::vector<FT_Fixed>& coords, FaceStyle& style) {
    bool hasItalicAxis = false, italic = false;
    // coords run parallel to axes.axes; stopping at the shorter of the two keeps both indexes
    // valid.
    for (size_t a = 0; a < axes.axes.size() && a < coords.size(); ++a) {
        const std::string& tag = axes.axes[a].tag;
        const double v = fromFixed(coords[a]);
        if (tag == "wght") style.bold = v >= 600;
        if (tag == "ital" || tag == "slnt") {
            hasItalicAxis = true;
            // ital counts only at exactly 1, slnt at any slant other than 0, in either direction.
            // With both axes present, one of them is enough.
            italic = italic || (tag == "ital" ? v == 1 : v != 0);
        }
    }
    // With such an axis the face's own italic flag is overruled both ways; without one, the value
    // from flagStyle stays.
    if (hasItalicAxis) style.italic = italic;
}

// The face's own style name and style flags.
void flagStyle(FT_Face face, FaceStyle& style) {
    style.name = face->style_name != nullptr ? face->style_name : "";
    style.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    style.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
}

}  // namespace

// Reads "wght=650": a four-character tag, an equals sign and a plain decimal number. setting is
// written only once everything has passed, so a false return leaves it as it was.
bool parseAxisSetting(const std::string& text, AxisSetting& setting) {
    const size_t eq = text.find('=');
    // Also catches text without an equals sign, where find returns npos, and makes both substr
    // calls below valid.
    if (eq != 4) return false;
    const std::string tag = text.substr(0, 4), value = text.substr(5);
    for (char c : tag) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    if (value.empty() || value.size() > 16) return false;
    bool dot = false, digit = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A minus is accepted only in front. With at most one dot and otherwise digits, strtod
        // never meets an exponent, hexadecimal or "inf".
        if (c == '-' && i == 0) continue;
        if (c == '.' && !dot) dot = true;
        else if (c >= '0' && c <= '9') digit = true;
        else return false;
    }
    // Refuses "-", "." and "-.", which pass the loop without holding a number.
    if (!digit) return false;
    setting.tag = tag;
    setting.value = std::strtod(value.c_str(), nullptr);
    return true;
}

// Styles that mean regular add nothing to the family, whatever their case. chooseFace passes an
// empty family to get just the style, with "Regular" turned into "".
std::string faceNameWithStyle(const std::string& family, const std::string& style) {
    static const char* const kRegular[] = {"", "Regular", "Book", "Normal", "Roman", "Plain", "Standard"};
    for (const char* r : kRegular) {
        if (sameLetters(style, r)) return family;
    }
    return family.empty() ? style : family + " " + style;
}

bool plainChoice(const FaceChoice& choice) { return choice.face == 0 && choice.instance.empty() && choice.axes.empty(); }

// Answers from the flags alone, so it declines faces with variation axes, whose style depends on
// coordinates; style is then left untouched.
bool plainFaceStyle(FT_Face face, FaceStyle& style) {
    if (face == nullptr || FT_HAS_MULTIPLE_MASTERS(face)) return false;
    flagStyle(face, style);
    return true;
}

bool applyFaceCoords(FT_Face face, const std::vector<FT_Fixed>& coords) {
    if (coords.empty()) return true;
    // FreeType takes a non-const pointer, hence the copy.
    std::vector<FT_Fixed> c = coords;
    return FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(c.size()), c.data()) == 0;
}

ChoiceFault chooseFace(FT_Library lib, const std::string& path, const std::string& bytes, const FaceChoice& choice,
                       ChosenFace& chosen, std::string& error) {
    chosen = ChosenFace();
    FaceHandle base(lib, path, bytes, choice.face);
    if (base.face == nullptr) {
        // A second try with face 0 tells an unreadable file from a face number the file does not
        // have.
        FaceHandle first(lib, path, bytes, 0);
        if (first.face == nullptr) {
            error = path + ": not a font file FreeType can read";
        } else {
            const long n = first.face->num_faces;
            error = path + ": no face " + std::to_string(choice.face) + "; it has " + std::to_string(n) +
                    (n == 1 ? " face (0)" : " faces (0 to " + std::to_string(n - 1) + ")");
        }
        return ChoiceFault::Failed;
    }
    chosen.faceIndex = choice.face;
    flagStyle(base.face, chosen.style);
    const FontAxes axes = fontAxes(lib, base.face);
    const bool variable = !axes.axes.empty();
    if (!variable && (!choice.instance.empty() || !choice.axes.empty())) {
        error = path + ": not a variable font: it has no " + (choice.instance.empty() ? "axes" : "instances");
        return ChoiceFault::Usage;
    }
    // A font without axes leaves coords empty, which applyFaceCoords takes as nothing to set.
    if (!variable) return ChoiceFault::None;

    // Coordinates build up in layers: the axis defaults, then the named instance replacing all of
    // them, then single axis settings on top. The order matters, since an instance applied last
    // would wipe out the settings.
    std::vector<FT_Fixed> coords;
    for (const FontAxis& a : axes.axes) coords.push_back(a.def);
    if (!choice.instance.empty()) {
        const std::vector<std::string> names = instanceNames(lib, path, bytes, choice.face, axes);
        size_t found = names.size();
        for (size_t i = 0; i < names.size(); ++i) {
            if (sameLetters(names[i], choice.instance)) found = i;
        }
        if (found == names.size()) {
            error = path + ": no instance " + choice.instance + "; instances: " + (names.empty() ? "none" : joined(names));
            return ChoiceFault::Usage;
        }
        // FreeType's face index carries the named instance in the bits from 16 up, counted from 1
        // because 0 means none. The third instance of face 0 has found = 2 and gives 3 << 16 =
        // 196608.
        chosen.faceIndex = static_cast<int64_t>(choice.face) | static_cast<int64_t>(found + 1) << 16;
        coords = axes.instances[found];
    }
    for (const AxisSetting& s : choice.axes) {
        // Tags are compared exactly, case included. When a tag is set twice, the later setting
        // wins.
        size_t a = 0;
        while (a < axes.axes.size() && axes.axes[a].tag != s.tag) ++a;
        if (a == axes.axes.size()) {
            std::vector<std::string> have;
            for (const FontAxis& x : axes.axes) have.push_back(x.tag);
            error = path + ": no axis " + s.tag + "; axes: " + joined(have);
            return ChoiceFault::Usage;
        }
        const FontAxis& axis = axes.axes[a];
        double v = s.value;
        const double lo = fromFixed(axis.min), hi = fromFixed(axis.max);
        // An out-of-range value is clamped and noted instead of failing: 1000 on an axis from 100
        // to 900 becomes 900.
        if (v < lo || v > hi) {
            const double clamped = v < lo ? lo : hi;
            chosen.notes.push_back(path + ": " + s.tag + " " + shownValue(v) + " is outside the axis' range " +
                                   shownValue(lo) + " to " + shownValue(hi) + ": " + shownValue(clamped) + " used");
            v = clamped;
        }
        // Back to 16.16, rounded to the nearest step: 650 becomes 42598400.
        coords[a] = static_cast<FT_Fixed>(std::lround(v * 65536.0));
    }
    chosen.coords = coords;  // kerning needs them too, for an instance as for axes

    // The style of the result: a matching named instance's name, or the
    // axes that differ from the default.
    styleFromAxes(axes, coords, chosen.style);
    const std::vector<std::string> names = instanceNames(lib, path, bytes, choice.face, axes);
    size_t match = names.size();
    for (size_t i = 0; i < names.size() && i < axes.instances.size(); ++i) {
        // Compares the final coordinates exactly, so axis settings that land on an instance's
        // values get its name too, while an instance changed by a setting loses its own unless
        // another one fits.
        if (axes.instances[i] == coords) {
            match = i;
            break;
        }
    }
    if (match < names.size()) {
        chosen.style.name = names[match];
    } else {
        // "Bold wght 650", or "wght 650" when the default is the regular style.
        std::string name = faceNameWithStyle("", chosen.style.name);
        for (size_t a = 0; a < axes.axes.size(); ++a) {
            if (coords[a] == axes.axes[a].def) continue;
            name += (name.empty() ? "" : " ") + axes.axes[a].tag + " " + shownValue(fromFixed(coords[a]));
        }
        chosen.style.name = name;
    }
    return ChoiceFault::None;
}

// Stops at the first font that fails. chosen then ends with that font's entry, which may be only
// partly filled, so use the list only when None is returned.
ChoiceFault chooseFaces(const std::vector<std::string>& paths, const std::vector<FaceChoice>& choices,
                        std::vector<ChosenFace>& chosen, std::string& error) {
    chosen.clear();
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "FreeType cannot start";
        return ChoiceFault::Failed;
    }
    ChoiceFault fault = ChoiceFault::None;
    for (size_t i = 0; i < paths.size() && fault == ChoiceFault::None; ++i) {
        ChosenFace c;
        // Fonts beyond the end of choices get a default FaceChoice.
        fault = chooseFace(lib, paths[i], "", i < choices.size() ? choices[i] : FaceChoice(), c, error);
        chosen.push_back(std::move(c));
    }
    // Reached after a fault as well, since the loop ends through its condition; the FaceHandle
    // objects that use lib were local to chooseFace and are gone by now.
    FT_Done_FreeType(lib);
    return fault;
}
