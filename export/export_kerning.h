// The kerning step of an export: pairs between the exported characters
// that came from the same font, computed per font at the em FreeType
// renders it at.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/glyphs.h"

std::vector<BmKerning> kerningOfExport(const std::vector<FontBytes>& fonts, const std::vector<int32_t>& emScales,
                                       const std::vector<GlyphBitmap>& glyphs, int32_t workers,
                                       std::vector<std::string>& warnings);
// Pairs for glyphs (each with the index of its font in fonts), sorted by
// (first, second). emScales[f] is font f's em in 26.6 pixels (FaceMetrics).
// A font whose kerning cannot be computed (damaged tables, no OpenType or
// TrueType font, too many candidates) gives no pairs and one line in
// warnings: "FILE: cause".
