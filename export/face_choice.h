// Which face of a font file an export renders: a face of a collection
// (.ttc), a named instance of a variable font and axis values on top of it;
// and what the chosen face's style is (its name, bold, italic).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// One axis set by the user: a four-letter tag ("wght") and a design value.
struct AxisSetting {
    std::string tag;
    double value = 0;
};

// What the user picked for one --font: face 0, no instance, no axes is the
// file's first face as it is.
struct FaceChoice {
    int32_t face = 0;
    std::string instance;            // a named instance's style name ("Bold"), "" for none
    std::vector<AxisSetting> axes;   // applied after the instance, in order
};

bool parseAxisSetting(const std::string& text, AxisSetting& setting);
// "wght=700" into setting; false for a tag that is not four printable ASCII
// characters or a value that is not a decimal number (a leading minus and
// one dot allowed).

// The style of a face: its name as the font gives it ("Bold Oblique"), and
// the bold and italic flags engines key fonts on.
struct FaceStyle {
    std::string name;
    bool bold = false, italic = false;
};

// A choice resolved against the font file: the index to open it with
// (the face in the low 16 bits, the named instance + 1 above them), the
// design coordinates to set on it in 16.16 (empty: the instance's own or
// the default), the style that results, and notes for the user (an axis
// value clamped to the axis' range).
struct ChosenFace {
    int64_t faceIndex = 0;
    std::vector<FT_Fixed> coords;
    FaceStyle style;
    std::vector<std::string> notes;
};

// How a choice can fail: a wrong command line (an instance the font lacks,
// an axis tag it has not, axes on a font that is not variable), or a file
// that cannot be used (not a font, --face past the collection).
enum class ChoiceFault : uint8_t { None, Usage, Failed };

ChoiceFault chooseFace(FT_Library lib, const std::string& path, const std::string& bytes, const FaceChoice& choice,
                       ChosenFace& chosen, std::string& error);
// Resolves choice for the font file at path (or its bytes, when not empty)
// in lib. On failure error says why ("FILE: it has 3 faces (0 to 2)",
// "FILE: no instance Heavy; instances: Thin, Regular, Bold") and the fault
// says of which kind.

// The style is the face's style name and style flags; for a variable font
// the axes decide (wght 600 and more is bold, ital 1 or a slnt other than 0
// italic; a font without those axes keeps its flags), and the name is that
// of the named instance the coordinates match, or else the default style
// followed by the axes that differ from the default ("Regular wght 650").

bool plainChoice(const FaceChoice& choice);
// The first face with no instance and no axes asked for: what chooseFace
// resolves for a font that is not variable without opening anything.

bool plainFaceStyle(FT_Face face, FaceStyle& style);
// The style chooseFace gives a face opened at a plain choice, read from the
// face itself; false for a variable font, whose axes decide its style (ask
// chooseFace).

bool applyFaceCoords(FT_Face face, const std::vector<FT_Fixed>& coords);
// Sets coords (from chooseFace) on face, opened with its faceIndex; nothing
// to do for none. False when FreeType refuses them.

std::string faceNameWithStyle(const std::string& family, const std::string& style);
// The name engines tell fonts apart by: the family, and the style after it
// unless it is the regular one ("DejaVu Sans Bold Oblique", "DejaVu Sans").

ChoiceFault chooseFaces(const std::vector<std::string>& paths, const std::vector<FaceChoice>& choices,
                        std::vector<ChosenFace>& chosen, std::string& error);
// chooseFace for each font file in turn, with its own library; choices has
// one entry per path or none (then every font is its first face as it is).
// Stops at the first fault.
