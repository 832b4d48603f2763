// Picking a face of a font file from the input bytes: a face number, an
// instance name and axis values from the first bytes, then the face's
// axes, instances and style, checking what the choice promises.
#include <string>
#include <vector>

#include "export/face_choice.h"
#include "export/font_facts.h"
#include "tests/fuzz/fuzz_support.h"

// Settings bytes: face number, instance (0: none, else one of a few names),
// axis count (0..3), then per axis a tag letter and a signed 16-bit value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    FaceChoice choice;
    choice.face = in.u8() % 4;
    static const char* const kInstances[] = {"", "Bold", "Regular", "Thin Italic"};
    choice.instance = kInstances[in.u8() % 4];
    static const char* const kTags[] = {"wght", "wdth", "slnt", "ital", "opsz", "XXXX"};
    const int axes = in.u8() % 4;
    for (int a = 0; a < axes; ++a) {
        const char* tag = kTags[in.u8() % 6];
        choice.axes.push_back(AxisSetting{tag, in.i16() / 4.0});
    }
    const std::string font = in.rest();
    if (font.empty()) return 0;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return 0;
    ChosenFace chosen;
    std::string error;
    const ChoiceFault fault = chooseFace(lib, "input", font, choice, chosen, error);
    FUZZ_CHECK((fault == ChoiceFault::None) == error.empty());
    if (fault == ChoiceFault::None) {
        FUZZ_CHECK((chosen.faceIndex & 0xFFFF) == choice.face);
        FaceHandle face(lib, "input", font, chosen.faceIndex);
        if (face.face != nullptr) {
            const FontAxes facts = fontAxes(lib, face.face);
            FUZZ_CHECK(chosen.coords.empty() || chosen.coords.size() == facts.axes.size());
            // The values the user set lie in their axes' ranges (as the
            // font states them, where it states them in order).
            for (const AxisSetting& s : choice.axes) {
                for (size_t a = 0; a < chosen.coords.size() && a < facts.axes.size(); ++a) {
                    const FontAxis& axis = facts.axes[a];
                    if (axis.tag != s.tag || axis.min > axis.max) continue;
                    FUZZ_CHECK(chosen.coords[a] >= axis.min - 1 && chosen.coords[a] <= axis.max + 1);
                    break;
                }
            }
            applyFaceCoords(face.face, chosen.coords);
            hasColourGlyphs(face.face);
            strikeSizes(face.face);
        }
    }
    FT_Done_FreeType(lib);
    return 0;
}
