// Kerning per font of an export, merged into one sorted list.
#include "export/export_kerning.h"

#include <algorithm>

#include "export/kerning.h"

// Runs the kerning computation once per font, over just the characters whose glyph came from that
// font, so no pair joins two fonts. The loop ends at the shorter of fonts and emScales, and a font
// that supplied no glyph is skipped. A font's warning is added to the list and the remaining fonts
// still run.
std::vector<BmKerning> kerningOfExport(const std::vector<FontBytes>& fonts, const std::vector<int32_t>& emScales,
                                       const std::vector<GlyphBitmap>& glyphs, int32_t workers,
                                       std::vector<std::string>& warnings) {
    std::vector<BmKerning> out;
    for (size_t f = 0; f < fonts.size() && f < emScales.size(); ++f) {
        KerningRequest request;
        request.scale = emScales[f];
        request.workers = workers;
        // FreeType keeps a named instance in the bits above the low 16; just the face number goes
        // on, so 0x20001 gives 1.
        request.faceIndex = static_cast<int32_t>(fonts[f].faceIndex & 0xFFFF);
        // Axis values are 16.16 fixed point: 26214400 / 65536 gives 400.
        for (long c : fonts[f].coords) request.designCoords.push_back(static_cast<float>(c / 65536.0));
        for (const GlyphBitmap& g : glyphs)
            if (g.font == static_cast<int32_t>(f)) request.codePoints.push_back(g.code);
        if (request.codePoints.empty()) continue;  // one character still kerns with itself
        const KerningResult r = fonts[f].openByPath ? computeKerning(fonts[f].name, request)
                                                    : computeKerningFromBytes(fonts[f].bytes, request);
        if (!r.warning.empty()) warnings.push_back(fonts[f].name + ": " + r.warning);
        for (const KerningPair& p : r.pairs) out.push_back(BmKerning{p.first, p.second, p.amount});
    }
    // Each font's pairs are sorted; characters of different fonts interleave.
    std::sort(out.begin(), out.end(), [](const BmKerning& a, const BmKerning& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    return out;
}
