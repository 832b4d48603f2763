// What an export would write, made in memory without writing a file: the
// descriptor's bytes, the page files' sizes and the preview picture. The
// maker's export options show these while the options change.
#pragma once
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/export_run.h"
#include "export/formats.h"
#include "export/glyphs.h"
#include "export/packing.h"
#include "export/pages.h"

void measureExport(const ExportOptions& options, const FormatRow& row, const std::string& name, const BmFont& font,
                   const FaceMetrics& metrics, const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs,
                   const PageStyle& style, ExportResult& result);
// The end of a dry run: result gets pageBytes and bytesWritten (every page
// PNG and the descriptor, or the source files named after name) as a run
// that writes them would, and, for previewText, the
// preview picture drawn from pages painted in style; ok unless a page or
// the picture could not be made (error says which).
